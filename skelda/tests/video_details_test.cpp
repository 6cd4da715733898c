/*
 * Checks how watch-page JSON becomes typed response objects, and above all where bad input stops.
 * A failure may reject the whole document, drop one list entry with a warning, or just leave an
 * optional field empty. One test walks a complete fixture page. The rest feed small inline
 * documents either to the top-level decoder or straight to an inner type, where the error that an
 * enclosing list would absorb becomes visible. Table cases compare an outcome string, either
 * "decoded", a shape name or the exact error text, so rewording a decoder message breaks them.
 */
#include "skelda/response/video_details.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace skelda::response::video_details {
namespace {

using testing::error_of;
using testing::fixture;
using testing::parse;

// Concatenates the pieces without separators, so an assertion can check the full text regardless
// of how the decoder split it into components. An empty list gives an empty string.
std::string joined(const model::TextComponents& components)
{
    std::string text;
    for (const auto& component : components) text += component.text;
    return text;
}

TEST(VideoDetailsDocument, HandWrittenWatchPageDecodesEndToEnd)
{
    auto page = decode_video_details(fixture("watch_page.json"));
    // ASSERT rather than EXPECT, because the lines below dereference the page; a failed decode
    // ends the test here and prints the decoder's error.
    ASSERT_TRUE(page) << page.error().text();
    EXPECT_EQ(page->response_context.visitor_data, "CgtXYXRjaDEyMw");
    ASSERT_TRUE(page->current_video_endpoint);
    EXPECT_EQ(page->current_video_endpoint->watch_endpoint.video_id, "vid00000001");

    const auto* results = page->result_items();
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(results->items.size(), 5u);
    // The rejected element does not take a slot among the five items, so the indexes used below
    // count surviving entries only. The warning echoes the element's JSON, an object with two
    // renderer keys where one is expected to pick the variant.
    ASSERT_EQ(results->warnings.size(), 1u);
    EXPECT_EQ(results->warnings[0].text, "error deserializing item: "
                                         R"({"videoPrimaryInfoRenderer":{"title":{"simpleText":"x"}},)"
                                         R"("videoSecondaryInfoRenderer":{}})");

    // std::get throws if the item holds another alternative, so each of these lookups also asserts
    // which variant was decoded.
    const auto& primary = std::get<VideoPrimaryInfoRenderer>(results->items[0].value);
    EXPECT_EQ(primary.title, "Borrowing, explained");
    ASSERT_TRUE(primary.view_count);
    EXPECT_EQ(primary.view_count->video_view_count_renderer.view_count, "48,213 views");
    EXPECT_EQ(primary.date_text, "Mar 3, 2024");
    const auto& buttons = primary.video_actions.menu_renderer.top_level_buttons.items;
    ASSERT_EQ(buttons.size(), 2u);
    const auto& renderer_form = std::get<TopLevelButton::SegmentedLikeDislikeButtonRenderer>(buttons[0].value);
    EXPECT_EQ(renderer_form.like_button.toggle_button_renderer.default_icon.icon_type, IconType::Like);
    EXPECT_EQ(renderer_form.like_button.toggle_button_renderer.accessibility_data,
              "like this video along with 1,024 other people");
    // The same control arrives in two layouts. The labels differ on purpose, 1,024 against 1,025,
    // so a mix-up between the two buttons would show.
    const auto& view_model_form = std::get<TopLevelButton::SegmentedLikeDislikeButtonViewModel>(buttons[1].value);
    EXPECT_EQ(view_model_form.like_button_view_model.accessibility_text(),
              "like this video along with 1,025 other people");

    const auto& secondary = std::get<VideoSecondaryInfoRenderer>(results->items[1].value);
    ASSERT_TRUE(secondary.owner);
    const auto& owner = secondary.owner->video_owner_renderer;
    EXPECT_EQ(owner.title.text, "Ferris Talks");
    ASSERT_TRUE(owner.title.link);
    EXPECT_EQ(owner.title.link->target, "UCferris000000000000000");
    EXPECT_EQ(owner.subscriber_count_text, "98.7K subscribers");
    ASSERT_EQ(owner.badges.items.size(), 1u);
    ASSERT_TRUE(secondary.description);
    EXPECT_EQ(joined(*secondary.description), "Notes: ownership");
    ASSERT_TRUE(secondary.attributed_description);
    // The four escaped bytes are one emoji in UTF-8. The space after \x80 matters: a hex escape
    // swallows every hex digit that follows, so an "e" placed directly behind it would become part
    // of the escape.
    EXPECT_EQ(joined(*secondary.attributed_description), "Crabs \xF0\x9F\xA6\x80 everywhere");
    // The first component stops before the emoji, which proves the text was split rather than kept
    // as one run.
    EXPECT_EQ(secondary.attributed_description->front().text, "Crabs");
    ASSERT_TRUE(secondary.metadata_row_container);
    const auto& rows = secondary.metadata_row_container->metadata_row_container_renderer.rows;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(joined(rows[0].metadata_row_renderer.contents.at(0)), "Creative Commons");

    const auto& entry = std::get<VideoResultsItem::ItemSectionRenderer>(results->items[2].value).section;
    const auto& counts = std::get<ItemSection::CommentsEntryPoint>(entry.value).contents.items;
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0].comments_entry_point_header_renderer.comment_count, "312");
    const auto& comments = std::get<VideoResultsItem::ItemSectionRenderer>(results->items[3].value).section;
    const auto& continuation = std::get<ItemSectionComments>(
        std::get<ItemSection::CommentItemSection>(comments.value).contents.items.at(0).value);
    ASSERT_NE(continuation.continuation_item_renderer.continuation_endpoint.token(), nullptr);
    EXPECT_EQ(*continuation.continuation_item_renderer.continuation_endpoint.token(), "Eg0SC2NvbW1lbnRzMQ");
    // An item of an unhandled kind stays in the list as a Skipped placeholder, unlike a malformed
    // one, which is removed and reported.
    EXPECT_TRUE(std::holds_alternative<json::Skipped>(results->items[4].value));

    const auto& related = page->contents->two_column_watch_next_results.secondary_results->secondary_results;
    ASSERT_TRUE(related.results);
    ASSERT_EQ(related.results->items.size(), 2u);
    EXPECT_EQ(related.results->warnings.size(), 1u);
    EXPECT_EQ(std::get<VideoRenderer>(related.results->items[0].value).title, "Lifetimes without tears");
    EXPECT_TRUE(std::holds_alternative<ContinuationItemRenderer>(related.results->items[1].value));
    ASSERT_TRUE(related.continuations);
    ASSERT_EQ(related.continuations->items.size(), 1u);
    EXPECT_EQ(related.continuations->items[0].next_continuation_data.continuation, "related-next");

    const auto& panels = page->engagement_panels;
    ASSERT_EQ(panels.items.size(), 3u);
    // The third panel decodes to Skipped, and that must not count as a warning.
    EXPECT_TRUE(panels.warnings.empty());
    const auto& chapters = std::get<EngagementPanelRenderer::EngagementPanelMacroMarkersDescriptionChapters>(
                               panels.items[0].engagement_panel_section_list_renderer.value)
                               .content.macro_markers_list_renderer.contents;
    ASSERT_EQ(chapters.items.size(), 2u);
    EXPECT_EQ(chapters.items[0].macro_markers_list_item_renderer.title, "Intro");
    EXPECT_EQ(chapters.items[0].macro_markers_list_item_renderer.thumbnail.thumbnails.size(), 1u);
    EXPECT_EQ(chapters.items[1].macro_markers_list_item_renderer.start_time_seconds(), 150u);
    // A chapter without thumbnails is kept with an empty list, so absence here is not a reason to
    // drop it.
    EXPECT_TRUE(chapters.items[1].macro_markers_list_item_renderer.thumbnail.thumbnails.empty());
    // This entry has a start time but no title, and the missing title costs it its place.
    ASSERT_EQ(chapters.warnings.size(), 1u);
    EXPECT_EQ(
        chapters.warnings[0].text,
        R"(error deserializing item: {"macroMarkersListItemRenderer":{"onTap":{"watchEndpoint":{"startTimeSeconds":75}}}})");
    const auto& header = std::get<EngagementPanelRenderer::EngagementPanelCommentsSection>(
                             panels.items[1].engagement_panel_section_list_renderer.value)
                             .header;
    ASSERT_EQ(header.sort_options().size(), 2u);
    EXPECT_EQ(*header.sort_options()[1].service_endpoint.token(), "sort-new");
    EXPECT_TRUE(std::holds_alternative<json::Skipped>(panels.items[2].engagement_panel_section_list_renderer.value));
}

// The name becomes part of the generated test name, so it must be unique and use only letters,
// digits and underscores. The pointers refer to string literals, which outlive the registered
// parameters.
struct DocumentCase {
    const char* name;
    const char* body;
    const char* outcome;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the short name instead of
// dumping the struct's contents.
void PrintTo(const DocumentCase& c, std::ostream* out) { *out << c.name; }

class VideoDetailsEdges : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(VideoDetailsEdges, DecodesOrFailsAsExpected)
{
    EXPECT_EQ(error_of<VideoDetails>(GetParam().body), GetParam().outcome);
}

// Objects may also be written as arrays with fields by position. For the page, [null,null,[],{}]
// puts the panels third and the context last; three elements suffice, while two stop before the
// required panels and fail. This is also why an empty array is not an empty object: [] for the
// endpoint is a positional form with 0 of 1 elements, and for the recommendations 0 of 2, and both
// errors reach the document level.
INSTANTIATE_TEST_SUITE_P(
    Documents, VideoDetailsEdges,
    ::testing::Values(
        DocumentCase{"smallest", R"({"engagementPanels":[],"responseContext":{}})", "decoded"},
        DocumentCase{"null_contents",
                     R"({"contents":null,"currentVideoEndpoint":null,"engagementPanels":[],"responseContext":{}})",
                     "decoded"},
        DocumentCase{"no_panels", R"({"responseContext":{}})", "missing field `engagementPanels`"},
        DocumentCase{"array_form", R"([null,null,[],{}])", "decoded"},
        DocumentCase{"short_array", R"([null,null])", "invalid length 2, expected struct VideoDetails with 4 elements"},
        // The context block is not needed.
        DocumentCase{"no_context_array", R"([null,null,[]])", "decoded"},
        DocumentCase{"empty_endpoint",
                     R"({"currentVideoEndpoint":{"watchEndpoint":[]},"engagementPanels":[],"responseContext":{}})",
                     "invalid length 0, expected struct CurrentVideoWatchEndpoint with 1 element"},
        DocumentCase{
            "empty_recommendations",
            R"({"contents":{"twoColumnWatchNextResults":{"results":{"results":{}},"secondaryResults":{"secondaryResults":[]}}},"engagementPanels":[],"responseContext":{}})",
            "invalid length 0, expected struct RecommendationResults with 2 elements"},
        DocumentCase{"panel_without_tag_is_dropped",
                     R"({"engagementPanels":[{"engagementPanelSectionListRenderer":{}}],"responseContext":{}})",
                     "decoded"}),
    [](const auto& info) { return std::string(info.param.name); });

// One result item inside an otherwise valid page; the outcome is the item's shape, or the warning.
std::string result_item(const std::string& item)
{
    // The prefix leaves one bracket and five braces open, and the suffix closes them in that
    // order. Keep the two in step when changing the nesting.
    auto page = decode_video_details(
        R"({"engagementPanels":[],"responseContext":{},"contents":{"twoColumnWatchNextResults":{"results":{"results":{"contents":[)" +
        item + "]}}}}}");
    if (!page) return "document failed: " + page.error().message;
    const auto* results = page->result_items();
    // Must come before the at(0) below: a dropped item leaves the list empty, and at(0) would
    // throw.
    if (!results->warnings.empty()) return "dropped";
    const auto& value = results->items.at(0).value;
    if (const auto* section = std::get_if<VideoResultsItem::ItemSectionRenderer>(&value)) {
        // Relies on the order of the alternatives in the section variant; reordering them changes
        // these results.
        switch (section->section.value.index()) {
        case 0: return "entry point";
        case 1: return "comment section";
        default: return "section none";
        }
    }
    if (std::holds_alternative<json::Skipped>(value)) return "none";
    // Covers both the primary and the secondary block; the result does not tell them apart.
    return "info";
}

TEST(VideoResultsItemShapes, LenientSectionsAndStrictInfoBlocks)
{
    // Smallest owner and action blocks that decode. Neither has a trailing comma, so each case
    // adds its own.
    const std::string owner =
        R"("owner":{"videoOwnerRenderer":{"title":{"runs":[{"text":"A"}]},"thumbnail":{"thumbnails":[]}}})";
    const std::string actions = R"("videoActions":{"menuRenderer":{"topLevelButtons":[]}})";
    struct Case {
        std::string item;
        const char* outcome;
    };
    // Sections forgive: the tag may follow the contents, may be a number (1 selects the comment
    // section, 3 matches nothing), and a known tag without contents falls back to none. Info
    // blocks do not: a primary block without actions is dropped, as is one whose view count is
    // empty or has "yes" for isLive. In the secondary block a plain-string description is fatal,
    // but a bad metadata row is not. Positional forms work if long enough: one element is dropped,
    // three are accepted.
    const Case cases[] = {
        {R"({"none":[1,2]})", "none"},
        {R"({"itemSectionRenderer":{"sectionIdentifier":"rewards"}})", "section none"},
        {R"({"itemSectionRenderer":{"sectionIdentifier":3,"contents":[]}})", "section none"},
        {R"({"itemSectionRenderer":{"sectionIdentifier":1,"contents":[]}})", "comment section"},
        {R"({"itemSectionRenderer":{"contents":[],"sectionIdentifier":"comments-entry-point"}})", "entry point"},
        {R"({"itemSectionRenderer":{"sectionIdentifier":"none","x":1}})", "section none"},
        {R"({"itemSectionRenderer":{"sectionIdentifier":"comment-item-section"}})", "section none"},
        {R"({"videoPrimaryInfoRenderer":{"title":{"simpleText":"t"}}})", "dropped"},
        {R"({"videoPrimaryInfoRenderer":{"title":{"simpleText":"t"},)" + actions + "}}", "info"},
        {R"({"videoPrimaryInfoRenderer":{"title":{"simpleText":"t"},"viewCount":{},)" + actions + "}}", "dropped"},
        {R"({"videoPrimaryInfoRenderer":{"title":{"simpleText":"t"},"viewCount":{"videoViewCountRenderer":{"viewCount":"1","isLive":"yes"}},)" +
             actions + "}}",
         "dropped"},
        {R"({"videoPrimaryInfoRenderer":[{"simpleText":"t"},null,{"menuRenderer":{"topLevelButtons":[]}}]})", "info"},
        {"{\"videoSecondaryInfoRenderer\":{" + owner + "}}", "info"},
        {"{\"videoSecondaryInfoRenderer\":{" + owner + R"(,"description":"plain"}})", "dropped"},
        {"{\"videoSecondaryInfoRenderer\":{" + owner + R"(,"description":{"simpleText":"s"}}})", "info"},
        {"{\"videoSecondaryInfoRenderer\":{" + owner +
             R"(,"metadataRowContainer":{"metadataRowContainerRenderer":{"rows":[{"metadataRowRenderer":{"contents":[]}},{}]}}}})",
         "info"},
        // A failing owner is left out; the block keeps its description and rows.
        {R"({"videoSecondaryInfoRenderer":{"owner":{"videoOwnerRenderer":{"title":{"runs":[]},"thumbnail":{"thumbnails":[]}}}}})",
         "info"},
        {R"({"videoSecondaryInfoRenderer":{"owner":{"videoOwnerRenderer":{"title":{"runs":[{"text":"A"}]}}}}})",
         "info"},
        {R"({"videoSecondaryInfoRenderer":[{"videoOwnerRenderer":{"title":{"runs":[{"text":"A"}]},"thumbnail":{"thumbnails":[]}}}]})",
         "dropped"},
        {R"({"videoSecondaryInfoRenderer":[{"videoOwnerRenderer":{"title":{"runs":[{"text":"A"}]},"thumbnail":{"thumbnails":[]}}},null,{"content":"d"}]})",
         "info"},
    };
    // Streams the item's JSON, since the loop continues after a mismatch and the outcome alone
    // would not identify the case.
    for (const auto& c : cases) EXPECT_EQ(result_item(c.item), c.outcome) << c.item;
}

TEST(VideoInfoBlocks, ButtonsAndMetadataRowsFailQuietly)
{
    // Of three buttons one remains. The first has an empty inner view model and the second lacks
    // an icon, while the third has both icon and label. The block itself still decodes.
    auto primary = parse<VideoPrimaryInfoRenderer>(
        R"({"title":{"simpleText":"t"},"videoActions":{"menuRenderer":{"topLevelButtons":[
            {"segmentedLikeDislikeButtonViewModel":{"likeButtonViewModel":{"likeButtonViewModel":{"toggleButtonViewModel":{"toggleButtonViewModel":{}}}}}},
            {"segmentedLikeDislikeButtonRenderer":{"likeButton":{"toggleButtonRenderer":{"accessibilityData":{"accessibilityData":{"label":"l"}}}}}},
            {"toggleButtonRenderer":{"defaultIcon":{"iconType":"LIKE"},"accessibilityData":{"accessibilityData":{"label":"x"}}}}]}}})");
    ASSERT_TRUE(primary) << primary.error().text();
    ASSERT_EQ(primary->video_actions.menu_renderer.top_level_buttons.items.size(), 1u);
    EXPECT_FALSE(primary->view_count);
    EXPECT_FALSE(primary->date_text);

    auto secondary = parse<VideoSecondaryInfoRenderer>(
        R"({"owner":{"videoOwnerRenderer":{"title":{"runs":[{"text":"A"}]},"thumbnail":{"thumbnails":[]}}},
            "metadataRowContainer":{"metadataRowContainerRenderer":{"rows":[{"metadataRowRenderer":{"contents":[]}},{}]}}})");
    ASSERT_TRUE(secondary) << secondary.error().text();
    // One bad row, the empty object, discards the whole container, although the row before it is
    // valid. Lists that drop single entries behave differently.
    EXPECT_FALSE(secondary->metadata_row_container);
    ASSERT_TRUE(secondary->owner);
    EXPECT_TRUE(secondary->owner->video_owner_renderer.badges.items.empty());
    // Decoding the block directly exposes the message that the results list would turn into a
    // warning.
    EXPECT_EQ(error_of<VideoSecondaryInfoRenderer>(
                  R"([{"videoOwnerRenderer":{"title":{"runs":[{"text":"A"}]},"thumbnail":{"thumbnails":[]}}}])"),
              "invalid length 1, expected struct variant VideoResultsItem::VideoSecondaryInfoRenderer with 4 elements");
    // An owner's title is read from runs, so simpleText contributes nothing and the component
    // count is 0, below the minimum of 1.
    EXPECT_EQ(error_of<VideoOwnerRenderer>(R"({"title":{"simpleText":"A"},"thumbnail":{"thumbnails":[]}})"),
              "invalid length 0, expected at least 1");
    // The same title failure one level up: the owner is emptied and the description survives.
    auto ownerless = parse<VideoSecondaryInfoRenderer>(
        R"({"owner":{"videoOwnerRenderer":{"title":{"simpleText":"A"},"thumbnail":{"thumbnails":[]}}},"description":{"runs":[{"text":"d"}]}})");
    ASSERT_TRUE(ownerless) << ownerless.error().text();
    EXPECT_FALSE(ownerless->owner);
    EXPECT_EQ(ownerless->description->size(), 1u);
}

TEST(EngagementPanels, TagsSelectVariantsAndChaptersReportDrops)
{
    struct Case {
        const char* body;
        const char* outcome;
    };
    // The tag may be an unknown number such as 7, but null is an error, and a repeated tag is
    // rejected even when neither value is a known one. Once the comments tag matches, its contents
    // are strict: a missing header fails the panel, and so does a single sort entry without an
    // endpoint, here the second of two. Unknown keys such as "x" are ignored. "decoded" says only
    // that no error came back, not which variant was chosen.
    const Case cases[] = {
        {R"({"engagementPanelSectionListRenderer":{"targetId":7,"content":{}}})", "decoded"},
        {R"({"engagementPanelSectionListRenderer":{"targetId":"engagement-panel-comments-section"}})",
         "missing field `header`"},
        {R"({"engagementPanelSectionListRenderer":{"targetId":null}})",
         "invalid type: null, expected variant identifier"},
        {R"({"engagementPanelSectionListRenderer":{"targetId":"a","targetId":"b"}})", "duplicate field `targetId`"},
        // Without a tag the panel is one this client does not show: skipped, no warning.
        {R"({"engagementPanelSectionListRenderer":{"content":{}}})", "decoded"},
        {R"({"engagementPanelSectionListRenderer":{"targetId":"engagement-panel-comments-section","header":{"engagementPanelTitleHeaderRenderer":{"menu":{"sortFilterSubMenuRenderer":{"subMenuItems":[{"serviceEndpoint":{"continuationCommand":{"token":"a"}}},{}]}}}}}})",
         "missing field `serviceEndpoint`"},
        {R"({"engagementPanelSectionListRenderer":{"targetId":"engagement-panel-comments-section","header":{"engagementPanelTitleHeaderRenderer":{"x":1,"menu":{"sortFilterSubMenuRenderer":{"subMenuItems":[]}}}}}})",
         "decoded"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of<EngagementPanel>(c.body), c.outcome) << c.body;

    auto chapters = parse<ChapterMarkersContent>(
        R"({"macroMarkersListRenderer":{"contents":[
            {"macroMarkersListItemRenderer":{"title":"A","onTap":{"watchEndpoint":{"startTimeSeconds":4294967295}}}},
            {"macroMarkersListItemRenderer":{"title":"B","onTap":{"watchEndpoint":{"startTimeSeconds":4294967296}}}},
            {"macroMarkersListItemRenderer":{"title":"C","onTap":{"watchEndpoint":{"startTimeSeconds":-1}}}}]}})");
    ASSERT_TRUE(chapters) << chapters.error().text();
    const auto& list = chapters->macro_markers_list_renderer.contents;
    // Start times must fit 32 unsigned bits. 4294967295 is the largest that does; 4294967296 is
    // one past it and -1 is below zero, so both entries are dropped with a warning each instead of
    // wrapping round, for example to 0.
    ASSERT_EQ(list.items.size(), 1u);
    EXPECT_EQ(list.items[0].macro_markers_list_item_renderer.start_time_seconds(), 4294967295u);
    EXPECT_EQ(list.warnings.size(), 2u);
}

} // namespace
} // namespace skelda::response::video_details
