/*
 * Exercises the conversion of decoded reply text into styled, linked components and into plain
 * strings. Small JSON bodies are put together from run fragments, parsed into the decoded record,
 * converted, and compared by the text of the resulting pieces. The run tests cover UTF-16 offsets,
 * overlapping, unordered and out-of-range runs, and the tidying of link text. Comments and video
 * bylines are also decoded directly and compared with the longer path of decoding the whole text
 * and then converting it, so both paths have to change together.
 */
#include "skelda/response/comment_entity.hpp"
#include "skelda/response/text_conversion.hpp"
#include "skelda/response/video_renderer.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace skelda::response {
namespace {

using model::Link;
using model::TextComponent;
using model::Verification;

// A body that fails to parse is reported but does not end the test: an empty record goes back and
// the caller's own comparison still runs. ASSERT macros cannot be used here, because they return
// void from the enclosing function.
AttributedText attributed(const std::string& body)
{
    auto text = testing::parse<AttributedText>(body);
    EXPECT_TRUE(text) << body;
    return text ? *text : AttributedText{};
}

std::vector<std::string> texts(const model::TextComponents& components)
{
    std::vector<std::string> out;
    for (const TextComponent& component : components) out.push_back(component.text);
    return out;
}

// The numbers are pasted in without quotes, so values up to the 64-bit maximum reach the decoder
// as JSON integers. The browse endpoint is what makes the run a link.
std::string browse_run(std::uint64_t start, std::uint64_t length)
{
    return R"({"startIndex":)" + std::to_string(start) + R"(,"length":)" + std::to_string(length) +
           R"(,"onTap":{"innertubeCommand":{"browseEndpoint":{"browseId":"UCx"}}}})";
}

// The medium weight is what gives the run an effect; a run of normal weight does not split the
// text, as the last range case shows.
std::string bold_run(std::uint64_t start, std::uint64_t length)
{
    return R"({"startIndex":)" + std::to_string(start) + R"(,"length":)" + std::to_string(length) +
           R"(,"weightLabel":"FONT_WEIGHT_MEDIUM"})";
}

TEST(AttributedTextComponents, CutsAlongRunsInUtf16Units)
{
    auto components = attributed_text_components(attributed(testing::fixture("attributed_text.json")));
    ASSERT_EQ(texts(components),
              (std::vector<std::string>{"Watch ", "Ferris", " now \xF0\x9F\xA6\x80", " bol", "d tail"}));
    EXPECT_EQ(components[0], TextComponent::plain("Watch "));
    // ASSERT rather than EXPECT, since the next line dereferences the optional link.
    ASSERT_TRUE(components[1].link);
    EXPECT_EQ(components[1].link->kind, Link::Kind::Channel);
    EXPECT_EQ(components[1].verification, Verification::Verified); // the first attachment run decides
    EXPECT_EQ(components[2].verification, Verification::None);     // plain components carry none
    EXPECT_TRUE(components[3].style.bold);
    EXPECT_EQ(components[4].link->kind, Link::Kind::Web);

    // Two- and three-byte characters are one unit each, a four-byte one two.
    const std::string crab = "\xF0\x9F\xA6\x80";
    // In units, a is 0, the two- and three-byte characters are 1 and 2, the crab is 3 and 4, b is
    // 5 and c is 6. The run (1, 2) covers units 1 and 2, and (3, 3) covers 3 to 5, the crab and b.
    // Counting whole characters instead would pull c into the second run.
    auto widths = attributed(R"({"content":"a\u00e9\u20ac\ud83e\udd80bc","styleRuns":[)" + bold_run(1, 2) + "," +
                             bold_run(3, 3) + "]}");
    EXPECT_EQ(texts(attributed_text_components(widths)),
              (std::vector<std::string>{"a", "\xC3\xA9\xE2\x82\xAC", crab + "b", "c"}));
}

TEST(AttributedTextComponents, RangesFromTheReplyNeverReachOutside)
{
    struct Case {
        const char* name;
        std::string command_runs;
        std::string style_runs;
        std::vector<std::string> expected;
    };
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // A cursor moves forward through abcdef and each run is clipped to it. In the overlap case the
    // link takes 0 to 4, and the bold run, 2 to 6, starts at 4 and yields ef. A run that is used
    // up or starts past the end still leaves an empty piece. In the saturating case 2 plus the
    // maximum would wrap round to 1, so the end has to stop at the maximum and then at the text's
    // length.
    const Case cases[] = {
        {"same start: command first", "[" + browse_run(0, 3) + "]", "[" + bold_run(0, 3) + "]", {"abc", "", "def"}},
        {"overlap never steps back", "[" + browse_run(0, 4) + "]", "[" + bold_run(2, 4) + "]", {"abcd", "ef"}},
        {"start past the end", "[" + browse_run(100, 2) + "]", "[]", {"abcdef", ""}},
        {"saturating end", "[" + browse_run(2, max) + "]", "[]", {"ab", "cdef"}},
        {"start at the maximum", "[" + browse_run(max, max) + "]", "[]", {"abcdef", ""}},
        {"runs out of order", "[" + browse_run(4, 1) + "]", "[" + bold_run(1, 1) + "]", {"a", "b", "cd", "e", "f"}},
        {"style without effect",
         "[]",
         R"([{"startIndex":1,"length":2,"weightLabel":"FONT_WEIGHT_NORMAL"}])",
         {"abcdef"}},
    };
    for (const Case& c : cases) {
        auto text = attributed(R"({"content":"abcdef","commandRuns":)" + c.command_runs + R"(,"styleRuns":)" +
                               c.style_runs + "}");
        EXPECT_EQ(texts(attributed_text_components(text)), c.expected) << c.name;
    }

    // Many runs, last first: the long path of the ordering gives the same cut.
    std::string runs;
    std::vector<std::string> letters;
    // The test and decrement in one step visit 19 down to 0 without the unsigned counter wrapping
    // inside the body, so the runs are listed in reverse.
    for (std::uint64_t start = 20; start-- > 0;) runs += (runs.empty() ? "" : ",") + bold_run(start, 1);
    for (char letter = 'a'; letter < 'a' + 20; ++letter) letters.emplace_back(1, letter);
    auto text = attributed(R"({"content":"abcdefghijklmnopqrst","styleRuns":[)" + runs + "]}");
    EXPECT_EQ(texts(attributed_text_components(text)), letters);
}

// A comment's text is cut from the reply where it lies, with its few style runs held in place;
// it must give what the kept record gives, for none to many runs, unordered, some unreadable.
TEST(AttributedTextComponents, ACommentsTextIsCutAsTheKeptText)
{
    // No run, one run, and two runs whose order in the list is the reverse of their order in the
    // text.
    std::vector<std::string> style_runs = {"", bold_run(2, 1), bold_run(4, 2) + "," + bold_run(0, 1)};
    std::string many;
    // Nine one-unit runs from 8 down to 0. After 8, 4 and 0 come two unreadable elements, an
    // object whose start is a string and a bare number, so dropping has to work between good runs
    // as well as at the end.
    for (std::uint64_t start = 9; start-- > 0;) {
        many += (many.empty() ? "" : ",") + bold_run(start, 1);
        if (start % 4 == 0) many += R"(,{"startIndex":"x"},7)";
    }
    style_runs.push_back(many);
    // Four good runs followed by one without a start.
    style_runs.push_back(bold_run(1, 1) + "," + bold_run(3, 1) + "," + bold_run(5, 1) + "," + bold_run(7, 1) + "," +
                         R"({"length":1})");
    for (const std::string& runs : style_runs) {
        std::string content = R"({"content":"abcdefghij","styleRuns":[)" + runs + "]}";
        auto comment =
            testing::parse<video_details::CommentProperties>(R"({"publishedTime":"now","content":)" + content + "}");
        ASSERT_TRUE(comment) << runs;
        // Whole components are compared, not just their text, so style and link must agree too.
        EXPECT_EQ(comment->content, attributed_text_components(attributed(content))) << runs;
    }
}

TEST(AttributedTextComponents, CommandRunTextCleaning)
{
    // The length of 100 runs past each content below and is cut to its end, so one run covers the
    // whole text and yields one component. The options bring their own leading comma because they
    // are appended inside the run object.
    auto run = [](const std::string& endpoint, const std::string& options) {
        return R"({"startIndex":0,"length":100,"onTap":{"innertubeCommand":)" + endpoint + "}" + options + "}";
    };
    const std::string url = R"({"urlEndpoint":{"url":"https://example.test/ferris"}})";
    const std::string browse = R"({"browseEndpoint":{"browseId":"UCx"}})";
    const std::string label =
        R"(,"onTapOptions":{"accessibilityInfo":{"accessibilityLabel":"  Instagram Channel Link: ferris"}})";
    struct Case {
        std::string content;
        std::string command;
        std::string expected;
    };
    // A leading slash or bullet and the spaces around it go, and a no-break space inside the text
    // becomes a plain one. The label adds its service name for a web link that had such a mark,
    // giving "Instagram: ferris". It adds nothing for a channel link, for a web link without the
    // mark, or when the label is blank. Text of spaces alone becomes empty but still gives a
    // component.
    const Case cases[] = {
        {"\\u00a0/\\u00a0\\u00a0ferris ", run(browse, ""), "ferris"},
        {"\\u2022\\u00a0ferris", run(browse, label), "ferris"},
        {"/ ferris", run(url, label), "Instagram: ferris"},
        {"\\u2022 ferris", run(url, R"(,"onTapOptions":{"accessibilityInfo":{"accessibilityLabel":"   "}})"), "ferris"},
        {"ferris\\u00a0crab", run(url, label), "ferris crab"},
        {"  ", run(browse, ""), ""},
    };
    for (const Case& c : cases) {
        auto text = attributed(R"({"content":")" + c.content + R"(","commandRuns":[)" + c.command + "]}");
        auto components = attributed_text_components(text);
        ASSERT_EQ(components.size(), 1u) << c.content;
        EXPECT_EQ(components[0].text, c.expected) << c.content;
    }
}

TEST(TextConversions, FirstComponentsAndBoxes)
{
    EXPECT_TRUE(attributed_text_components(attributed(R"({"content":""})")).empty());
    // No text means no first component, and this is reported as an error instead of an empty
    // component.
    auto none = first_attributed_component(attributed(R"({"content":""})"));
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message, "invalid length 0, expected at least 1");
    // The run covers the crab's two units, and joining the pieces gives the original text back.
    // The expected literal is split before b because b is a hex digit and would extend the escape
    // in front of it.
    EXPECT_EQ(
        attributed_text_string(attributed(R"({"content":"a\ud83e\udd80b","styleRuns":[)" + bold_run(1, 2) + "]}")),
        "a\xF0\x9F\xA6\x80"
        "b");

    // This type reads runs alone: a simple text decodes, but to an empty list, so there is no
    // first component to take.
    auto simple = testing::parse<RichTextInternal>(R"({"simpleText":"x"})");
    ASSERT_TRUE(simple);
    EXPECT_EQ(first_text_component(*simple).error().message, "invalid length 0, expected at least 1");
    EXPECT_TRUE(runs_to_text_components(*simple).empty());
    auto runs = testing::parse<RichTextInternal>(
        R"({"runs":[{"text":"By ","italic":true},{"text":"Ferris","navigationEndpoint":{"watchEndpoint":{"videoId":"v","startTimeSeconds":90}}}]})");
    ASSERT_TRUE(runs);
    auto components = runs_to_text_components(*runs);
    ASSERT_EQ(components.size(), 2u);
    EXPECT_TRUE(components[0].style.italic);
    EXPECT_EQ(components[1].link, (Link{Link::Kind::Video, "v", 90}));
    EXPECT_EQ(first_text_component(*runs)->text, "By ");

    // A byline keeps only its first run but reads the others; it must decode to what the whole
    // text gives, and fail where the whole text fails, with the same message.
    const char* bylines[] = {
        R"({"runs":[{"text":"By ","italic":true},{"text":"Ferris","navigationEndpoint":{"browseEndpoint":{"browseId":"UCferris"}}}]})",
        R"({"runs":[{"text":"Ferris","navigationEndpoint":{"browseEndpoint":{"browseId":"UCferris"}}}]})",
        R"({"runs":[{"text":"a"},{"bold":true}]})",
        R"({"runs":[{"text":"a"},7]})",
        R"({"runs":[]})",
        R"({"runs":null})",
        R"({"runs":{"text":"a"}})",
        R"({"runs":[{"text":"a"}],"runs":[{"text":"b"}]})",
        R"({"simpleText":"x"})",
        R"([[{"text":"in the array form"}]])",
        R"("a string")",
    };
    for (const char* byline : bylines) {
        auto whole = testing::parse<RichTextInternal>(byline);
        // The expected outcome comes from the two-step path: the decoding error if the whole text
        // fails, otherwise the first component or its error for an empty list.
        std::expected<TextComponent, json::Error> expected =
            whole ? first_text_component(*whole) : std::unexpected(whole.error());
        // The other fields are fixed and valid, so a failure can be put down to the byline.
        auto video = testing::parse<VideoRenderer>(
            std::string(R"({"videoId":"v","thumbnail":{},"title":"t","shortBylineText":)") + byline + "}");
        ASSERT_EQ(video.has_value(), expected.has_value()) << byline;
        if (video) {
            EXPECT_EQ(video->short_byline_text, *expected) << byline;
        } else {
            EXPECT_EQ(video.error().message, expected.error().message) << byline;
        }
    }

    struct Case {
        const char* body;
        const char* result; // the kept string, or the error
    };
    // A box flattens each form of text into one string, so the runs ab and c give abc and an empty
    // list of runs gives an empty string. The array form holds the text as its one element.
    const Case boxes[] = {
        {R"({"text":{"simpleText":"s"}})", "s"},
        {R"({"text":{"runs":[{"text":"ab"},{"text":"c"}]}})", "abc"},
        {R"({"text":"plain","icon":{}})", "plain"},
        {R"([{"runs":[]}])", ""},
        {R"({"text":null})", "data did not match any variant of untagged enum Text"},
        {"{}", "missing field `text`"},
        {R"({"text":"a","text":"b"})", "duplicate field `text`"},
        {"[]", "invalid length 0, expected struct TextBox with 1 element"},
    };
    for (const Case& c : boxes) {
        auto box = testing::parse<TextBox>(c.body);
        // Success and failure are folded into one string, so a single column in the table serves
        // both.
        EXPECT_EQ(box ? box->text : box.error().message, c.result) << c.body;
    }
    auto component_box = testing::parse<TextComponentBox>(R"({"text":{"content":"12 people"}})");
    ASSERT_TRUE(component_box);
    EXPECT_EQ(component_box->text, TextComponent::plain("12 people"));
    EXPECT_EQ(testing::error_of<TextComponentBox>(R"({"text":{"content":""}})"),
              "invalid length 0, expected at least 1");
}

TEST(TextConversions, PlainTextCompletesSitePaths)
{
    // The site path is completed with the host and printed in place of the text "link", while the
    // link that already has a full address prints as example.test.
    model::TextComponents text{
        TextComponent::plain("see "), TextComponent{"link", {}, Link{Link::Kind::Web, "/watch?v=abc", 0}, {}},
        TextComponent{" and ", {}, std::nullopt, {}},
        TextComponent{"example.test", {}, Link{Link::Kind::Web, "https://example.test/", 0}, {}}};
    EXPECT_EQ(to_plaintext(text), "see https://www.youtube.com/watch?v=abc and example.test");
}

} // namespace
} // namespace skelda::response
