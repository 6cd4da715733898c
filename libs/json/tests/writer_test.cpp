/*
 * Checks the exact text that write_compact and write_pretty produce for hand-built Trees, then
 * that a decoded document is written back unchanged. The object, array and text helpers build the
 * nested input, and the expected strings fix member order, escaping, number format and
 * indentation.
 */
#include "json/document.hpp"
#include "json/writer.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace json {
namespace {

// These helpers fix the kind of Tree through the parameter type, so that empty braces stay
// unambiguous: object({}) and array({}) are different values.
Tree object(std::vector<TreeMember> members) { return Tree{std::move(members)}; }
Tree array(std::vector<Tree> items) { return Tree{std::move(items)}; }
Tree text(std::string value) { return Tree{std::move(value)}; }

TEST(JsonWriter, CompactKeepsInsertionOrderAndEscapesLikeSerde)
{
    // The integer casts choose between signed and unsigned storage; the largest value here exceeds
    // the int64 range. 2.0 keeps its fraction in the output, so it still reads as floating point.
    Tree tree = object({
        {"zeta", Tree{std::int64_t{-1}}},
        {"alpha", array({Tree{true}, Tree{nullptr}, Tree{std::uint64_t{18446744073709551615u}}, Tree{2.0}})},
        {"text", text("q\" b\\ /\n\t\x01\x7f é 😀")},
        {"empty", object({})},
    });
    // The expected text is split because a raw literal cannot express the byte 0x7f, which the
    // writer leaves unescaped.
    EXPECT_EQ(write_compact(tree),
              R"({"zeta":-1,"alpha":[true,null,18446744073709551615,2.0],"text":"q\" b\\ /\n\t\u0001)"
              "\x7f é 😀\",\"empty\":{}}");
}

TEST(JsonWriter, PrettyUsesTwoSpacesAndNoFinalNewline)
{
    Tree tree = object({
        {"name", text("a")},
        {"list", array({Tree{std::int64_t{1}}, object({{"k", array({})}})})},
        {"none", object({})},
    });
    EXPECT_EQ(write_pretty(tree), "{\n"
                                  "  \"name\": \"a\",\n"
                                  "  \"list\": [\n"
                                  "    1,\n"
                                  "    {\n"
                                  "      \"k\": []\n"
                                  "    }\n"
                                  "  ],\n"
                                  "  \"none\": {}\n"
                                  "}");
    EXPECT_EQ(write_pretty(array({})), "[]");
    EXPECT_EQ(write_pretty(object({})), "{}");
    EXPECT_EQ(write_compact(Tree{}), "null");
}

TEST(JsonWriter, ARepeatedKeyKeepsItsFirstPlaceAndTakesTheLaterValue)
{
    Tree tree = object({
        {"a", text("first")},
        {"b", Tree{std::int64_t{1}}},
        {"a", text("second")},
        {"c", Tree{nullptr}},
        {"b", Tree{std::int64_t{2}}},
    });
    EXPECT_EQ(write_compact(tree), R"({"a":"second","b":2,"c":null})");
}

TEST(JsonWriter, ControlCharactersAndNonFiniteNumbers)
{
    EXPECT_EQ(write_compact(text("\b\f\r\x1f")), R"("\b\f\r\u001f")");
    // JSON has no form for infinity, so it is written as null.
    EXPECT_EQ(write_compact(array({Tree{std::numeric_limits<double>::infinity()}, Tree{-0.5}, Tree{1e100}})),
              "[null,-0.5,1e+100]");
}

TEST(JsonWriter, InvalidUtf8InAStringIsReplaced)
{
    // The literal is split because a hex escape would otherwise take the following b as another
    // digit.
    EXPECT_EQ(write_compact(text("a\xFF"
                                 "b")),
              "\"a\xEF\xBF\xBD"
              "b\"");
}

TEST(JsonWriter, RoundTripsADecodedTree)
{
    // Already in compact form, with no spaces, so the output can be compared byte for byte.
    std::string_view body = R"({"b":[1,-2,3.25,"x",{"c":null}],"a":false})";
    auto tree = decode_document<Tree>(body);
    ASSERT_TRUE(tree);
    EXPECT_EQ(write_compact(*tree), body);
}

} // namespace
} // namespace json
