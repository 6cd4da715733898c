/*
 * Turns a decoding error back into a line and column. Decoding leaves only a path of keys and
 * indices, and locate walks the original text along it to the last byte of the value. locate_error
 * builds on this for errors that belong at a key, and decode_document_located returns the position
 * with the error.
 */
#include "json/locate.hpp"

#include "test_records.hpp"

#include <gtest/gtest.h>

namespace json::testing {
namespace {

// The position of a decoding error, found again from its path as the action codec does.
std::optional<Position> error_position(std::string_view text)
{
    auto result = parse<Action>(text);
    if (result) return std::nullopt;
    return locate(text, result.error().path);
}

TEST(JsonLocate, FindsTheEndOfTheFailingValue)
{
    // The array opens at column 13, "abc" takes 14 to 18, and 19 is the closing bracket.
    EXPECT_EQ(error_position(R"({"SetLiked":["abc"]})"), (Position{1, 19}));
    EXPECT_EQ(error_position("{\n  \"SetMode\": \"Never\"\n}"), (Position{2, 20}));
    EXPECT_EQ(error_position(R"({"SetLiked":{"video_id":"abc","liked":1}})"), (Position{1, 39}));
    EXPECT_EQ(error_position(R"(  "Delete"  )"), (Position{1, 10}));
}

TEST(JsonLocate, FollowsEscapedKeysAndIndices)
{
    // The key is `ab` once its escape is resolved. The bracket inside the string under `skip` must
    // not be taken for the end of the array.
    std::string_view text = R"({"skip":{"a":[1,"]"]},"a\u0062":[1, {"x" : true }, 2]})";
    EXPECT_EQ(locate(text, std::vector<PathStep>{std::string("ab"), std::size_t{1}, std::string("x")}),
              (Position{1, 47}));
    EXPECT_EQ(locate(text, std::vector<PathStep>{std::string("ab"), std::size_t{1}}), (Position{1, 49}));
    // Three steps that lead nowhere: an index past the last element, an absent key, and an index
    // into an object.
    EXPECT_FALSE(locate(text, std::vector<PathStep>{std::string("ab"), std::size_t{3}}));
    EXPECT_FALSE(locate(text, std::vector<PathStep>{std::string("missing")}));
    EXPECT_FALSE(locate(text, std::vector<PathStep>{std::size_t{0}}));
}

TEST(JsonLocate, ErrorsStandWhereAStreamingReaderReportsThem)
{
    Error unknown = custom_error("unknown variant `Nope`, expected one of `A`");
    // Column 7 is the closing quote of the key, not the end of the object at 19.
    EXPECT_EQ(locate_error(R"({"Nope" : {"x":1}})", unknown), (Position{1, 7}));
    EXPECT_EQ(locate_error(R"("Nope")", unknown), (Position{1, 6}));

    Error duplicate = custom_error("duplicate field `a`");
    duplicate.path = {std::string("outer")};
    // The second `a` is the error, and its closing quote is column 25.
    EXPECT_EQ(locate_error(R"({"outer":{"a":1,"b":2,"a":3}})", duplicate), (Position{1, 25}));

    Error typed = custom_error("invalid type: integer `1`, expected a string");
    typed.path = {std::string("a")};
    EXPECT_EQ(locate_error(R"({"a":1})", typed), (Position{1, 6}));

    Error reader = custom_error("trailing characters");
    // A position already set by the reader is returned as it is, without a look at the text.
    reader.position = Position{3, 4};
    EXPECT_EQ(locate_error("ignored", reader), (Position{3, 4}));

    auto located = decode_document_located<Action>(R"({"SetLiked":["abc"]})");
    ASSERT_FALSE(located.has_value());
    EXPECT_EQ(located.error().position, (Position{1, 19}));
}

} // namespace
} // namespace json::testing
