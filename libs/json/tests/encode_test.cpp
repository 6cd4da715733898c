/*
 * Encodes values of the test types to compact JSON and compares the exact text, so key order and
 * spacing count. Actions are also parsed back, which ties the writer to the same tables that the
 * decoder uses.
 */
#include "json/writer.hpp"

#include "test_records.hpp"

#include <gtest/gtest.h>

namespace json::testing {
namespace {

TEST(JsonEncode, WritesWhatTheTablesRead)
{
    struct Case {
        Action action;
        std::string_view text;
    };
    const Case cases[] = {
        {Action{Refresh{}}, R"("Refresh")"},
        {Action{std::string("x")}, R"({"Open":"x"})"},
        {Action{Liked{"abc", true}}, R"({"SetLiked":{"video_id":"abc","liked":true}})"},
        {Action{Mode::disabled}, R"({"SetMode":"Disabled"})"},
    };
    for (const auto& [action, text] : cases) {
        // Comparing the text as well as the value matters: a round trip alone would pass if both
        // directions shared a wrong name.
        EXPECT_EQ(write_compact(encode(action)), text);
        auto back = parse<Action>(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(*back, action) << text;
    }
}

TEST(JsonEncode, RecordsKeepDeclarationOrderAndCodecs)
{
    // An empty optional is written as null and not left out.
    EXPECT_EQ(write_compact(encode(Continuation{"t", std::nullopt, 3, {"a", "b"}})),
              R"({"token":"t","label":null,"count":3,"tags":["a","b"]})");
    // The number 12 becomes a string here, as the field's codec demands.
    EXPECT_EQ(write_compact(encode(Video{"v", 12})), R"({"videoId":"v","viewCount":"12"})");
    EXPECT_EQ(write_compact(encode(Endpoint{BrowseTarget{"b"}})), R"({"browseId":"b"})");
    EXPECT_EQ(write_compact(encode(Section{Header{"hi"}})), R"({"type":"header","text":"hi"})");
    // A variant without payload writes its tag alone.
    EXPECT_EQ(write_compact(encode(Section{Refresh{}})), R"({"type":"empty"})");
    EXPECT_EQ(write_compact(encode(Style::artist)), R"("ARTIST")");
}

} // namespace
} // namespace json::testing
