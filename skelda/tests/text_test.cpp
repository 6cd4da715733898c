/*
 * Checks the decoding of the reply's text types, from the loose text forms down to single runs and
 * their icons. Each test parses small JSON bodies and compares either the decoded value or the
 * exact error message. Two attitudes to bad input are kept apart: a run or icon source that fails
 * inside an attributed text is dropped and its neighbours stay, while the same kind of failure in
 * a rich text run or in a value decoded on its own is an error.
 */
#include "skelda/response/text.hpp"
#include "skelda/response/text_conversion.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

namespace skelda::response {
namespace {

using testing::error_of;
// The same message stands for each failure of the text type, because an untagged choice does not
// say why its alternatives were turned down.
constexpr const char* no_text = "data did not match any variant of untagged enum Text";

TEST(Text, ShapesAndTheirStrings)
{
    struct Case {
        const char* body;
        std::size_t form; // 0 simple, 1 runs, 2 plain
        std::vector<std::string> strings;
    };
    // An incomplete command run does not matter when just the content is wanted, and a simple text
    // wins over runs beside it. Runs give one string per element, with nested runs joined: the
    // third element, holding z1 and z2, becomes z1z2.
    const Case cases[] = {
        {R"({"simpleText":"a"})", 0, {"a"}},
        {R"({"text":"a"})", 0, {"a"}},
        {R"({"content":"a","commandRuns":[{"startIndex":0}]})", 0, {"a"}},
        {R"({"simpleText":"s","runs":[{"text":"r"}]})", 0, {"s"}},
        {R"("plain")", 2, {"plain"}},
        {R"({"runs":[{"text":"a","bold":true},{"text":"b"}]})", 1, {"a", "b"}},
        {R"({"runs":["x",{"simpleText":"y"},{"runs":[{"text":"z1"},{"text":"z2"}]}]})", 1, {"x", "y", "z1z2"}},
        {R"({"runs":[]})", 1, {}},
    };
    for (const Case& c : cases) {
        auto text = testing::parse<Text>(c.body);
        ASSERT_TRUE(text) << c.body;
        // The form is checked as well as the strings, since a simple text and a plain string give
        // the same list.
        EXPECT_EQ(text->value.index(), c.form) << c.body;
        EXPECT_EQ(text_to_string_list(*text), c.strings) << c.body;
    }
    // One bad run fails the whole text here, and so do two names for the simple string in one
    // object.
    const char* failing[] = {
        R"({"text":"a","simpleText":"b"})",
        R"({"runs":[{"bold":true}]})",
        R"({"runs":[{"text":null}]})",
        R"({"runs":[3]})",
        R"({"runs":{}})",
        "{}",
        "[]",
        "3",
        "null",
    };
    for (const char* body : failing) EXPECT_EQ(error_of<Text>(body), no_text) << body;
}

TEST(RichTextRun, DefaultsAndLenientEndpoint)
{
    // An endpoint object without a known endpoint leaves the field empty instead of failing the
    // run.
    auto run = testing::parse<RichTextRun>(R"({"text":"a","navigationEndpoint":{"clickTrackingParams":"x"}})");
    ASSERT_TRUE(run);
    EXPECT_FALSE(run->bold || run->italic || run->strikethrough);
    EXPECT_FALSE(run->navigation_endpoint);
    // A missing flag counts as false, but an explicit null is an error.
    EXPECT_EQ(error_of<RichTextRun>(R"({"text":"a","bold":null})"), "invalid type: null, expected a boolean");
    EXPECT_EQ(error_of<RichTextRun>("{}"), "missing field `text`");

    auto internal = testing::parse<RichTextInternal>(R"({"simpleText":"no runs"})");
    ASSERT_TRUE(internal);
    EXPECT_TRUE(internal->runs.empty());
    // A successful parse makes error_of return "decoded", so being unequal to it means some error,
    // whatever its wording.
    EXPECT_NE(error_of<RichTextInternal>(R"({"runs":[{"text":"a"},{"bold":true}]})"), "decoded");
    EXPECT_NE(error_of<RichTextInternal>(R"("a string")"), "decoded");
}

TEST(AttributedText, RunsThatFailAreDroppedSilently)
{
    auto text = testing::parse<AttributedText>(testing::fixture("attributed_text.json"));
    ASSERT_TRUE(text) << text.error().text();
    EXPECT_EQ(text->command_runs.items.size(), 2u); // the one without length is dropped
    EXPECT_EQ(text->command_runs.items[1].start_index, 27u);
    ASSERT_EQ(text->style_runs.items.size(), 2u); // the numeric weight label is dropped
    EXPECT_EQ(text->style_runs.items[0].weight_label, WeightLabel::Medium);
    // An unknown weight name is kept as Other; a label of the wrong type drops the run.
    EXPECT_EQ(text->style_runs.items[1].weight_label, WeightLabel::Other);
    EXPECT_EQ(text->attachment_runs.items.size(), 2u);

    // Missing run lists are the same as empty ones, yet a null list fails the whole text, and so
    // does missing content.
    auto bare = testing::parse<AttributedText>(R"({"content":"x"})");
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->command_runs.items.empty() && bare->style_runs.items.empty() &&
                bare->attachment_runs.items.empty());
    EXPECT_EQ(error_of<AttributedText>(R"({"commandRuns":[]})"), "missing field `content`");
    EXPECT_EQ(error_of<AttributedText>(R"({"content":"x","commandRuns":null})"),
              "invalid type: null, expected a sequence");

    // The negative start does not fit the unsigned index, so the first run is dropped. The second
    // stays, because options that cannot be read cost the run just its options.
    auto command = testing::parse<AttributedText>(
        R"({"content":"x","commandRuns":[{"startIndex":-1,"length":1,"onTap":{"innertubeCommand":{"browseEndpoint":{"browseId":"b"}}}},
            {"startIndex":0,"length":1,"onTap":{"innertubeCommand":{"browseEndpoint":{"browseId":"b"}}},"onTapOptions":{}}]})");
    ASSERT_TRUE(command);
    ASSERT_EQ(command->command_runs.items.size(), 1u);
    EXPECT_FALSE(command->command_runs.items[0].on_tap_options);
}

TEST(StyleRun, EnumFormsWithFallback)
{
    struct Case {
        const char* weight;
        const char* expected; // "medium", "other" or an error
    };
    // The name may be a string or the single key of a map with a null or empty value. Names are
    // case-sensitive, and unknown ones fall back to Other. The fallback covers names alone: null,
    // a number, an empty map or a key with a real value are errors.
    const Case cases[] = {
        {R"("FONT_WEIGHT_MEDIUM")", "medium"},
        {R"("font_weight_medium")", "other"},
        {R"("FONT_WEIGHT_BOLD")", "other"},
        {R"({"FONT_WEIGHT_MEDIUM":null})", "medium"},
        {R"({"FONT_WEIGHT_MEDIUM":{}})", "medium"},
        {R"({"ANYTHING":null})", "other"},
        {"null", "invalid type: null, expected string or map"},
        {"500", "invalid type: integer `500`, expected string or map"},
        {"{}", "invalid value: map, expected map with a single key"},
        {R"({"FONT_WEIGHT_MEDIUM":1})", "invalid type: integer `1`, expected unit variant"},
    };
    for (const Case& c : cases) {
        auto run =
            testing::parse<StyleRun>(std::string(R"({"startIndex":0,"length":1,"weightLabel":)") + c.weight + "}");
        // Error, medium and other are folded into one string so that each case needs a single
        // comparison.
        std::string got = !run ? run.error().message : run->weight_label == WeightLabel::Medium ? "medium" : "other";
        EXPECT_EQ(got, c.expected) << c.weight;
    }
    auto struck =
        testing::parse<StyleRun>(R"({"startIndex":0,"length":1,"strikethrough":"LINE_STYLE_SINGLE","italic":true})");
    ASSERT_TRUE(struck);
    EXPECT_EQ(struck->strikethrough, Strikethrough::Single);
    EXPECT_TRUE(struck->italic);
}

TEST(AttachmentRun, IconChain)
{
    // The sources are pasted in as they are, so an empty argument gives an empty list and several
    // can be passed joined by commas.
    auto chain = [](const std::string& source) {
        return R"({"element":{"type":{"imageType":{"image":{"sources":[)" + source + "]}}}}}";
    };
    // The name is pasted unquoted, which lets a case pass a string, a map or a number.
    auto source = [](const std::string& name) { return R"({"clientResource":{"imageName":)" + name + "}}"; };

    auto checked = testing::parse<AttachmentRun>(chain(source(R"("CHECK_CIRCLE_FILLED")")));
    ASSERT_TRUE(checked);
    ASSERT_EQ(checked->sources().size(), 1u);
    EXPECT_EQ(checked->sources()[0].client_resource.image_name, IconName::CheckCircleFilled);

    // Five sources go in and two come out. The music icon and the map form both decode as the
    // audio badge; the lower-case name, the number and the empty object are dropped.
    auto music =
        testing::parse<AttachmentRun>(chain(source(R"("MUSIC_FILLED")") + "," + source(R"({"AUDIO_BADGE":null})") +
                                            "," + source(R"("audio_badge")") + "," + source("0") + ",{}"));
    ASSERT_TRUE(music);
    ASSERT_EQ(music->sources().size(), 2u);
    EXPECT_EQ(music->sources()[0].client_resource.image_name, IconName::AudioBadge);
    EXPECT_EQ(music->sources()[1].client_resource.image_name, IconName::AudioBadge);

    // Decoded on its own, an unknown icon name is an error; the dropping seen above belongs to the
    // list.
    EXPECT_EQ(error_of<ClientResource>(R"({"imageName":"STAR"})"),
              "unknown variant `STAR`, expected one of `CHECK_CIRCLE_FILLED`, `AUDIO_BADGE`, `MUSIC_FILLED`");
    EXPECT_EQ(error_of<ClientResource>(R"({"imageName":0})"), "invalid type: integer `0`, expected string or map");
    EXPECT_EQ(error_of<AttachmentRun>(R"({"startIndex":0})"), "missing field `element`");
    auto empty = testing::parse<AttachmentRun>(chain(""));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->sources().empty());
}

} // namespace
} // namespace skelda::response
