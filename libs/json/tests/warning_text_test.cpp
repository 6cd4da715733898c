#include "test_records.hpp"
#include "json/warning_text.hpp"
#include "json/writer.hpp"

#include <gtest/gtest.h>

namespace json::testing {
namespace {

// The warning text of a whole document, with a chosen limit.
template <std::size_t Limit>
struct Written {
    std::string text;
    static Status json_decode(const Value& value, Written& out)
    {
        out.text = warning_text(value, Limit);
        return {};
    }
};

template <std::size_t Limit = warning_text_limit>
std::string written(std::string_view body)
{
    auto result = parse<Written<Limit>>(body);
    return result ? result->text : "<" + result.error().message + ">";
}

TEST(JsonWarningText, RepeatedKeysStayWhereTheyStand)
{
    // A merge would show {"videoId":2,"a":1} and hide the element that was actually sent.
    EXPECT_EQ(written(R"({"videoId": 1, "a": 1, "videoId": 2})"), R"({"videoId":1,"a":1,"videoId":2})");
    auto list = parse<ItemSkippingList<Video>>(R"([{"videoId":"a","videoId":"b"}])");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->warnings, (std::vector<Warning>{{R"(error deserializing item: {"videoId":"a","videoId":"b"})"}}));
}

// A warning shows a string as the writer writes it: both escape through one function, and a
// reply's bad UTF-8 (repaired by the reader) reads as the writer's repair of it.
TEST(JsonWarningText, StringsReadAsTheWriterWritesThem)
{
    struct Case {
        std::string_view body; // as a reply sends it
        std::string text;      // the string it holds, as the writer is handed it
        std::string_view expected;
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"\"\"", "", R"("")"},
        {R"("q\"b\\s/\/")", R"(q"b\s//)", R"("q\"b\\s//")"},
        {R"("\b\f\n\r\t")", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {R"("\u0000\u0001\u001F\u007f")", "\0\x01\x1f\x7f"s, "\"\\u0000\\u0001\\u001f\x7f\""},
        {"\"é – 日本 😀\"", "é – 日本 😀", "\"é – 日本 😀\""},
        {"\"a\xFF\xC3"
         "b\"",
         "a\xFF\xC3"
         "b",
         "\"a\xEF\xBF\xBD\xEF\xBF\xBD"
         "b\""},
    };
    for (const auto& [body, text, expected] : cases) {
        EXPECT_EQ(written(body), expected) << body;
        EXPECT_EQ(write_compact(Tree{text}), expected) << body;
    }
}

TEST(JsonWarningText, LongElementsAreCutAtTheLimitOnACharacterBoundary)
{
    struct Case {
        std::string body;
        std::string expected;
    };
    const Case cases[] = {
        // Exactly at the limit: whole, no mark.
        {R"(["abcd"])", R"(["abcd"])"},
        {R"(["abcdef"])", R"(["abcdef…)"},
        // "é" is two bytes; the cut backs off rather than split it.
        {R"(["abcdeé"])", R"(["abcde…)"},
        {R"({"k":[1,2,3,4,5]})", R"({"k":[1,…)"},
        {R"("a\nb\ncd")", R"("a\nb\nc…)"},
    };
    for (const auto& [body, expected] : cases) EXPECT_EQ(written<8>(body), expected) << body;
}

TEST(JsonWarningText, APageSizedElementCostsOnlyTheLimit)
{
    std::string body = "[";
    for (int i = 0; i < 20000; ++i) body += R"({"videoRenderer":{"title":"a long enough title"}},)";
    body += "0]";
    std::string text = written(body);
    EXPECT_EQ(text.size(), warning_text_limit + std::string_view("…").size());
    EXPECT_TRUE(text.ends_with("…"));
    EXPECT_TRUE(text.starts_with(R"([{"videoRenderer":{"title":"a long enough title"}},)"));
}

} // namespace
} // namespace json::testing
