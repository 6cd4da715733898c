/*
 * Checks the path from a parameter's schema to a field with length bounds, the check of arguments
 * against such bounds, and the comparison of an encoded action's contract with the declared one.
 * Failures come back as texts in std::expected, and the tests compare them whole, so a changed
 * wording fails here.
 */
#include "kesto_actions/input_description.hpp"

#include <gtest/gtest.h>

namespace kesto_actions {
namespace {

ActionParam param(std::string name, std::optional<std::string> schema)
{
    ActionParam out{std::move(name), "", "", "", std::nullopt};
    out.schema_json = std::move(schema);
    return out;
}

TEST(InputDescription, SchemasBoundTheTextOrAreRefused)
{
    struct Case {
        std::string_view name;
        std::optional<std::string> schema;
        std::expected<InputField, std::string> expected;
    };
    // No schema means a minimum of 0 and no maximum. A negative maxLength is refused with the same
    // text as broken JSON, while a readable schema of another type gets its own message.
    const Case cases[] = {
        {"no schema", std::nullopt, InputField{"x", 0, std::nullopt}},
        {"both bounds", R"({"type":"string","minLength":1,"maxLength":16384})", InputField{"x", 1, 16384}},
        {"not text", R"({"type":"number"})", std::unexpected("input x: a number input is not text")},
        {"unreadable", R"({"type":"string","maxLength":-1})", std::unexpected("input x: unreadable schema")},
        {"not json", "{", std::unexpected("input x: unreadable schema")},
    };
    for (const Case& c : cases) {
        const ActionParam params[] = {param("x", c.schema)};
        auto input = derive_input(params);
        if (c.expected) {
            ASSERT_TRUE(input.has_value()) << c.name << ": " << input.error();
            EXPECT_EQ(input->fields, std::vector<InputField>{*c.expected}) << c.name;
        } else {
            // Also fails when a value came back where an error was expected.
            EXPECT_EQ(input, std::unexpected(c.expected.error())) << c.name;
        }
    }
}

TEST(InputDescription, LengthsCountCharactersAndAbsentIsEmpty)
{
    InputDescription input{{InputField{"invite", 1, 3}}};
    auto with = [](std::string text) { return ActionArgs({{"invite", std::move(text)}}); };
    // An absent argument counts as length 0, which is below the minimum of 1.
    EXPECT_EQ(check_input(input, ActionArgs()), std::unexpected("invite needs at least 1 character"));
    // Each of these characters takes two bytes in UTF-8, so a limit of 3 counted in bytes would
    // refuse the text.
    EXPECT_TRUE(check_input(input, with("\u00e9\u00e9\u00e9")).has_value()) << "three characters, six bytes";
    EXPECT_EQ(check_input(input, with("abcd")), std::unexpected("invite allows at most 3 characters"));
}

// Both payloads are the same "{}", so the contract name alone decides.
TEST(InputDescription, OnlyTheDeclaredOperationTypePasses)
{
    EncodedAction pair{"ambro.operation", "{}"};
    EXPECT_EQ(enforce_operation_type(pair, "ambro.operation"), pair);
    EXPECT_EQ(enforce_operation_type(EncodedAction{"ambro.action", "{}"}, "ambro.operation"),
              std::unexpected("a payload of ambro.action where ambro.operation was declared"));
    // An error from an earlier step passes through unchanged instead of being replaced by a type
    // mismatch.
    EXPECT_EQ(enforce_operation_type(std::unexpected("bad"), "ambro.operation"), std::unexpected("bad"));
}

} // namespace
} // namespace kesto_actions
