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
    EXPECT_EQ(error_position(R"({"SetLiked":["abc"]})"), (Position{1, 19}));
    EXPECT_EQ(error_position("{\n  \"SetMode\": \"Never\"\n}"), (Position{2, 20}));
    EXPECT_EQ(error_position(R"({"SetLiked":{"video_id":"abc","liked":1}})"), (Position{1, 39}));
    EXPECT_EQ(error_position(R"(  "Delete"  )"), (Position{1, 10}));
}

TEST(JsonLocate, FollowsEscapedKeysAndIndices)
{
    std::string_view text = R"({"skip":{"a":[1,"]"]},"a\u0062":[1, {"x" : true }, 2]})";
    EXPECT_EQ(locate(text, std::vector<PathStep>{std::string("ab"), std::size_t{1}, std::string("x")}),
              (Position{1, 47}));
    EXPECT_EQ(locate(text, std::vector<PathStep>{std::string("ab"), std::size_t{1}}), (Position{1, 49}));
    EXPECT_FALSE(locate(text, std::vector<PathStep>{std::string("ab"), std::size_t{3}}));
    EXPECT_FALSE(locate(text, std::vector<PathStep>{std::string("missing")}));
    EXPECT_FALSE(locate(text, std::vector<PathStep>{std::size_t{0}}));
}

} // namespace
} // namespace json::testing
