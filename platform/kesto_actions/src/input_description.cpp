/*
 * Turns parameter schemas into length bounds and holds an invocation's text to them.
 * `derive_input` produces the description that `check_input` then reads, while
 * `enforce_operation_type` tests an encoder's result. Each stops at its first problem and reports
 * it as an error string instead of collecting them all.
 */
#include "kesto_actions/input_description.hpp"

#include <base/utf8.hpp>
#include <json/document.hpp>
#include <json/record.hpp>

#include <fmt/format.h>

#include <cstdint>

namespace kesto_actions {
namespace {

struct TextSchema {
    std::string type;
    std::optional<std::uint64_t> min_length;
    std::optional<std::uint64_t> max_length;

    // `type` must be present in the schema; the two bounds may be missing.
    static constexpr auto json_schema()
    {
        return json::record<TextSchema>("TextSchema", json::required<&TextSchema::type>("type"),
                                        json::optional<&TextSchema::min_length>("minLength"),
                                        json::optional<&TextSchema::max_length>("maxLength"));
    }
};

std::string characters(std::size_t count) { return fmt::format("{} character{}", count, count == 1 ? "" : "s"); }

} // namespace

std::expected<InputDescription, std::string> derive_input(std::span<const ActionParam> params)
{
    InputDescription input;
    for (const ActionParam& param : params) {
        // A parameter without a schema keeps these values and so accepts text of any length,
        // including none.
        InputField field{param.name, 0, std::nullopt};
        if (param.schema_json) {
            auto schema = json::decode_document<TextSchema>(*param.schema_json, json::Utf8::strict);
            if (!schema) return std::unexpected(fmt::format("input {}: unreadable schema", param.name));
            if (schema->type != "string")
                return std::unexpected(fmt::format("input {}: a {} input is not text", param.name, schema->type));
            field.min_length = static_cast<std::size_t>(schema->min_length.value_or(0));
            if (schema->max_length) field.max_length = static_cast<std::size_t>(*schema->max_length);
        }
        input.fields.push_back(std::move(field));
    }
    return input;
}

std::expected<void, std::string> check_input(const InputDescription& input, const ActionArgs& args)
{
    for (const InputField& field : input.fields) {
        // Counts code points, not bytes: "café" with a precomposed é has length 4 although it
        // takes 5 bytes in UTF-8. An absent argument has length 0, so a `min_length` of 1 makes
        // the input mandatory.
        std::size_t length = base::utf8::code_point_count(args.text(field.name).value_or(""));
        if (length < field.min_length)
            return std::unexpected(fmt::format("{} needs at least {}", field.name, characters(field.min_length)));
        // The bound is inclusive, and a maximum of 0 is still a bound: it admits only empty text.
        if (field.max_length && length > *field.max_length)
            return std::unexpected(fmt::format("{} allows at most {}", field.name, characters(*field.max_length)));
    }
    return {};
}

std::expected<EncodedAction, std::string> enforce_operation_type(std::expected<EncodedAction, std::string> encoded,
                                                                 std::string_view operation_type)
{
    if (!encoded) return encoded;
    if (encoded->contract != operation_type)
        return std::unexpected(fmt::format("a payload of {} where {} was declared", encoded->contract, operation_type));
    return encoded;
}

} // namespace kesto_actions
