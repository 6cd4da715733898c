// The shapes the service sends today and the older forms did not foresee: one table per
// document, one hand-made row per shape, each with the key paths of the live replies.

#include "skelda/response/channel.hpp"
#include "skelda/response/playlist.hpp"
#include "skelda/response/search.hpp"
#include "skelda/response/video_details.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace skelda::response {
namespace {

// One line of a table: a body with either the error it must give or a check on the decoded
// document. Rows that expect an error leave the check empty.
template <class Document>
struct Row {
    // Names the row in failure messages, since the rows of a table share one test.
    const char* shape;
    std::string body;
    // Empty: the body must decode and pass `check`.
    std::string error;
    // May be empty, in which case decoding without an error is all the row asks for.
    std::function<void(const Document&)> check;
};

// Decodes the rows in turn. A failed ASSERT in this function leaves it, so the remaining rows are
// not run; a failed ASSERT inside a check leaves just that check, and the table goes on.
template <class Document>
void run_table(const std::vector<Row<Document>>& rows)
{
    for (const auto& row : rows) {
        // Adds the row's name to failures reported until the end of this pass, including those
        // from inside the check.
        SCOPED_TRACE(row.shape);
        auto document = testing::parse<Document>(row.body);
        if (!row.error.empty()) {
            // Must come before the error is read, as a decoded document has none.
            ASSERT_FALSE(document);
            EXPECT_EQ(document.error().message, row.error);
            continue;
        }
        ASSERT_TRUE(document) << document.error().text();
        // The document lives for this pass only, so a check must not keep references into it.
        if (row.check) row.check(*document);
    }
}

// Gives the alternative a test expects in a list item. The result points into the item, so it is
// valid no longer than the item itself.
template <class T, class Item>
const T& item_as(const Item& item)
{
    const T* held = std::get_if<T>(&item.value);
    // Throwing lets the helper be used inside expressions, where an ASSERT could not stand as it
    // needs a function returning void. GoogleTest reports the exception as a failure of the test.
    if (!held) throw std::runtime_error("item holds another alternative");
    return *held;
}

// The smallest video used here: an id, a title and an empty thumbnail list. The lists under test
// are filled with it.
const std::string video =
    R"({"videoRenderer":{"videoId":"v1","thumbnail":{"thumbnails":[]},"title":{"simpleText":"T"}}})";
// A complete object, so it can be pasted as the value of an image key. Its one address is what the
// thumbnail checks look for.
const std::string sources = R"({"sources":[{"url":"https://i/1.jpg","width":1,"height":2}]})";
// A metadata part as sent today: its text beside an accessibility label and layout keys.
const std::string part_with_siblings =
    R"({"text":{"content":"2.52m subscribers"},"accessibilityLabel":"2.52 million subscribers","maxLines":1,"enableTruncation":true})";

// Builds a playlist lockup with one metadata row that holds the given part. The part is pasted in
// unchecked, so it must be a whole JSON object.
std::string lockup_with_part(const std::string& part)
{
    return R"({"lockupViewModel":{"contentId":"PL1","contentType":"LOCKUP_CONTENT_TYPE_PLAYLIST",
        "contentImage":{"collectionThumbnailViewModel":{"primaryThumbnail":{"thumbnailViewModel":{"image":)" +
           sources + R"(,"overlays":[]}}}},
        "metadata":{"lockupMetadataViewModel":{"title":{"content":"L"},"metadata":{"contentMetadataViewModel":
            {"metadataRows":[{"metadataParts":[)" +
           part + "]}]}}}}}}";
}

// Joins the text parts of a lockup across its rows, with a bar after each one. One part gives
// "2.52m subscribers|", two parts cannot be mistaken for one, and an empty result means there was
// no text part. The item must hold a lockup, or item_as throws.
std::string lockup_parts_text(const YouTubeListItem& item)
{
    const auto& rows =
        item_as<LockupViewModel>(item)
            .metadata.lockup_metadata_view_model.metadata.content_metadata_view_model.metadata_rows.items;
    std::string texts;
    for (const auto& row : rows) {
        for (const auto& part : row.metadata_parts.items) {
            // Parts that hold something other than text are passed over.
            if (const auto* text = std::get_if<MetadataPart::Text>(&part.value)) texts += text->component.text + "|";
        }
    }
    return texts;
}

namespace search_shapes {

using search::Search;

// Wraps items in the search page's frame. The argument is the inside of an array: one object, or
// several with commas between them.
std::string results(const std::string& items)
{
    return R"({"contents":{"twoColumnSearchResultsRenderer":{"primaryContents":{"sectionListRenderer":{"contents":[)" +
           items + R"(]}}}},"responseContext":{}})";
}

// The argument is the key of the list inside the shelf, so the same two videos can be sent in a
// vertical or a horizontal list.
std::string shelf(const char* list)
{
    return R"({"shelfRenderer":{"title":{"simpleText":"Latest"},"content":{")" + std::string(list) + R"(":{"items":[)" +
           video + "," + video + "]}}}}";
}

// Both kinds of shelf must end in the same shape, so one check serves the two rows.
void shelf_holds_two_videos(const Search& page)
{
    ASSERT_EQ(page.items().items.size(), 1u);
    // A shelf that was skipped or only partly read would leave a warning here.
    EXPECT_TRUE(page.items().warnings.empty());
    // The shelf arrives as a rich item whose content is an item section, and the videos are in
    // that section's list. The content is dereferenced directly, so it must be set.
    const auto& list = item_as<ItemSectionRenderer>(*item_as<RichItemRenderer>(page.items().items[0]).content).contents;
    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_EQ(item_as<VideoRenderer>(list.items[1]).video_id, "v1");
}

// Makes a check that the page holds one correction with the given query. The renderers with
// different names in the table are all expected to decode to the same type.
std::function<void(const Search&)> corrected_to(std::string query)
{
    // The query is captured by copy because the returned function is called after this one has
    // ended.
    return [query](const Search& page) {
        ASSERT_EQ(page.items().items.size(), 1u);
        EXPECT_EQ(item_as<ShowingResultsForRenderer>(page.items().items[0]).corrected_query, query);
    };
}

TEST(LiveShapes, SearchDocument)
{
    // In the "did you mean" row the query comes in two runs, "rust " and "borrow", which must join
    // to "rust borrow" with no space added. The lockup rows show that keys beside the text do no
    // harm, and that a part with neither known form still leaves the lockup readable.
    run_table<Search>({
        {"shelf with a vertical list", results(shelf("verticalListRenderer")), {}, shelf_holds_two_videos},
        {"shelf with a horizontal list", results(shelf("horizontalListRenderer")), {}, shelf_holds_two_videos},
        {"did you mean",
         results(
             R"({"didYouMeanRenderer":{"didYouMean":{"runs":[{"text":"Did you mean"}]},"correctedQuery":{"runs":[{"text":"rust "},{"text":"borrow"}]}}})"),
         {},
         corrected_to("rust borrow")},
        {"including results for",
         results(R"({"includingResultsForRenderer":{"correctedQuery":{"runs":[{"text":"rust"}]}}})"),
         {},
         corrected_to("rust")},
        {"showing results for (older form)",
         results(R"({"showingResultsForRenderer":{"correctedQuery":{"simpleText":"rust"}}})"),
         {},
         corrected_to("rust")},
        {"shorts lockup with an image view",
         results(R"({"shortsLockupViewModel":{"entityId":"e1",
             "thumbnailViewModel":{"thumbnailViewModel":{"image":)" +
                 sources + R"(}},
             "overlayMetadata":{"primaryText":{"content":"Short"}}}})"),
         {},
         [](const Search& page) {
             ASSERT_EQ(page.items().items.size(), 1u);
             const auto& shorts = item_as<ShortsLockupViewModel>(page.items().items[0]);
             // The image view's list of sources must end up in the same thumbnail list that other
             // items use.
             ASSERT_EQ(shorts.thumbnail.thumbnails.size(), 1u);
             EXPECT_EQ(shorts.thumbnail.thumbnails[0].url, "https://i/1.jpg");
             EXPECT_EQ(shorts.overlay_metadata.primary_text, "Short");
         }},
        {"shorts lockup with neither thumbnail form",
         results(R"({"shortsLockupViewModel":{"entityId":"e1","overlayMetadata":{"primaryText":{"content":"S"}}}})"),
         {},
         [](const Search& page) {
             // Without a thumbnail the item is left out and counted as a warning, while the page
             // itself still decodes.
             EXPECT_TRUE(page.items().items.empty());
             EXPECT_EQ(page.items().warnings.size(), 1u);
         }},
        {"playlist lockup whose description part has siblings",
         results(lockup_with_part(part_with_siblings)),
         {},
         [](const Search& page) {
             ASSERT_EQ(page.items().items.size(), 1u);
             EXPECT_EQ(lockup_parts_text(page.items().items[0]), "2.52m subscribers|");
         }},
        {"metadata part with neither text nor avatar stack",
         results(lockup_with_part(R"({"accessibilityLabel":"x","maxLines":1})")),
         {},
         [](const Search& page) { EXPECT_EQ(lockup_parts_text(page.items().items[0]), ""); }},
    });
}

} // namespace search_shapes

namespace watch_shapes {

using namespace video_details;

// A member without outer braces, to be pasted into a panel header after a comma.
const std::string menu = R"("menu":{"sortFilterSubMenuRenderer":{"subMenuItems":[]}})";
// One chapter that starts at 0 and is titled Intro; tests repeat it to get lists of different
// lengths.
const std::string chapter =
    R"({"macroMarkersListItemRenderer":{"title":{"simpleText":"Intro"},"onTap":{"watchEndpoint":{"startTimeSeconds":0}}}})";

// Builds a watch page from the insides of two arrays, the results and the engagement panels.
// Either may be empty, and the result column exists even then.
std::string page(const std::string& results, const std::string& panels = "")
{
    return R"({"contents":{"twoColumnWatchNextResults":{"results":{"results":{"contents":[)" + results +
           R"(]}}}},"engagementPanels":[)" + panels + R"(],"responseContext":{}})";
}

// Puts the given owner beside a fixed description and an empty set of metadata rows, so a test can
// see whether a bad owner harms its neighbours.
std::string secondary(const std::string& owner)
{
    return R"({"videoSecondaryInfoRenderer":{"owner":{"videoOwnerRenderer":)" + owner +
           R"(},"attributedDescription":{"content":"About"},"metadataRowContainer":{"metadataRowContainerRenderer":{"rows":[]}}}})";
}

// Needs a page with a result column, since result_items() is null without one, and the secondary
// info as its first result. An empty list makes at() throw.
const VideoSecondaryInfoRenderer& secondary_of(const VideoDetails& details)
{
    return item_as<VideoSecondaryInfoRenderer>(details.result_items()->items.at(0));
}

// Builds a panel with one chapter. The caller passes the whole tagging member, key and value,
// because a panel may name itself by targetId or by identifier.tag.
std::string chapters_panel(const char* tag_form)
{
    return R"({"engagementPanelSectionListRenderer":{)" + std::string(tag_form) +
           R"(,"content":{"macroMarkersListRenderer":{"contents":[)" + chapter + "]}}}}";
}

TEST(LiveShapes, WatchDocument)
{
    // In the row with both chapter panels the automatic one stands first with one chapter and the
    // description's one follows with two. The expected size of 2 therefore shows that the choice
    // goes by the tag and not by position. Comment counts come from the comments panel or from the
    // older section among the results.
    run_table<VideoDetails>({
        {"no result column, only related videos and autoplay",
         R"({"contents":{"twoColumnWatchNextResults":{"secondaryResults":{"secondaryResults":{"results":[)" + video +
             R"(]}},"autoplay":{"autoplay":{}}}},"engagementPanels":[],"responseContext":{}})",
         {},
         [](const VideoDetails& details) {
             EXPECT_EQ(details.result_items(), nullptr);
             const auto& related = details.contents->two_column_watch_next_results.secondary_results;
             // Checked before the access below, as the related column is optional.
             ASSERT_TRUE(related);
             EXPECT_EQ(related->secondary_results.results->items.size(), 1u);
         }},
        {"collaboration owner",
         page(secondary(R"({"attributedTitle":{"content":"A and B"},
             "avatarStack":{"avatarStackViewModel":{"avatars":[{"avatarViewModel":{"image":)" +
                        sources +
                        R"(}},{"avatarViewModel":{"image":{"sources":[]}}}]}},
             "navigationEndpoint":{"browseEndpoint":{"browseId":"UCab"}}})")),
         {},
         [](const VideoDetails& details) {
             // A shared owner has an attributed title and a stack of avatars in place of the usual
             // fields, and both must land in the normal owner fields.
             const auto& owner = secondary_of(details).owner->video_owner_renderer;
             EXPECT_EQ(owner.title.text, "A and B");
             ASSERT_TRUE(owner.title.link);
             // The link on the title is taken from the browse id of the navigation endpoint.
             EXPECT_EQ(owner.title.link->target, "UCab");
             // The second avatar has no sources, so the one image of the first is all that
             // remains.
             ASSERT_EQ(owner.thumbnail.thumbnails.size(), 1u);
             EXPECT_EQ(owner.thumbnail.thumbnails[0].url, "https://i/1.jpg");
         }},
        {"owner that fails keeps the description and rows",
         page(secondary(R"({"navigationEndpoint":{}})")),
         {},
         [](const VideoDetails& details) {
             const auto& info = secondary_of(details);
             // The owner cannot be read from an empty endpoint, so it is left unset while the rest
             // of the record is kept.
             EXPECT_FALSE(info.owner);
             EXPECT_EQ(info.attributed_description->at(0).text, "About");
             EXPECT_TRUE(info.metadata_row_container);
         }},
        {"comment count in the comments panel",
         page("", R"({"engagementPanelSectionListRenderer":{"targetId":"engagement-panel-comments-section",
             "header":{"engagementPanelTitleHeaderRenderer":{"title":{"runs":[{"text":"Comments"}]},
             "contextualInfo":{"runs":[{"text":"2k"}]},)" +
                      menu + "}}}}"),
         {},
         [](const VideoDetails& details) { EXPECT_EQ(details.comment_count(), "2k"); }},
        {"comment count in an entry-point section (older form)",
         page(R"({"itemSectionRenderer":{"sectionIdentifier":"comments-entry-point","contents":[
             {"commentsEntryPointHeaderRenderer":{"commentCount":{"simpleText":"12"}}}]}})"),
         {},
         [](const VideoDetails& details) { EXPECT_EQ(details.comment_count(), "12"); }},
        {"panels tagged only in identifier.tag",
         page("", R"({"engagementPanelSectionListRenderer":{"identifier":{"tag":"engagement-panel-comments-section"},
             "header":{"engagementPanelTitleHeaderRenderer":{"contextualInfo":{"runs":[{"text":"7"}]},)" +
                      menu +
                      R"(}}}},
             {"engagementPanelSectionListRenderer":{"identifier":{"tag":"engagement-panel-structured-description"},"content":{}}},
             {"engagementPanelSectionListRenderer":{"content":{}}})"),
         {},
         [](const VideoDetails& details) {
             EXPECT_TRUE(details.engagement_panels.warnings.empty());
             // The third panel has no tag at all and must still be kept without a warning, next to
             // the two tagged by identifier.
             ASSERT_EQ(details.engagement_panels.items.size(), 3u);
             EXPECT_EQ(details.comment_count(), "7");
         }},
        {"auto chapters when the description has none",
         page("", chapters_panel(R"("targetId":"engagement-panel-macro-markers-auto-chapters")")),
         {},
         [](const VideoDetails& details) {
             // With no description chapters on the page, the automatic ones are used.
             ASSERT_NE(details.chapters(), nullptr);
             EXPECT_EQ(details.chapters()->items.at(0).macro_markers_list_item_renderer.title, "Intro");
         }},
        {"description chapters ahead of auto chapters",
         page(
             "",
             chapters_panel(R"("identifier":{"tag":"engagement-panel-macro-markers-auto-chapters"})") + "," +
                 R"({"engagementPanelSectionListRenderer":{"targetId":"engagement-panel-macro-markers-description-chapters",
                 "content":{"macroMarkersListRenderer":{"contents":[)" +
                 chapter + "," + chapter + "]}}}}"),
         {},
         [](const VideoDetails& details) { EXPECT_EQ(details.chapters()->items.size(), 2u); }},
        {"auto chapters start at fractions of a second",
         page(
             "",
             R"({"engagementPanelSectionListRenderer":{"targetId":"engagement-panel-macro-markers-auto-chapters",
             "content":{"macroMarkersListRenderer":{"contents":[)" +
                 chapter +
                 R"(,{"macroMarkersListItemRenderer":{"title":{"simpleText":"Lifetimes"},"onTap":{"watchEndpoint":{"startTimeSeconds":525.83}}}}]}}}})"),
         {},
         [](const VideoDetails& details) {
             ASSERT_NE(details.chapters(), nullptr);
             ASSERT_EQ(details.chapters()->items.size(), 2u);
             // Fractions are cut off, not rounded: 525.83 gives 525, where rounding would give
             // 526.
             EXPECT_EQ(details.chapters()->items[1].macro_markers_list_item_renderer.start_time_seconds(), 525u);
         }},
        {"a video that is gone",
         page(
             R"({"itemSectionRenderer":{"contents":[{"backgroundPromoRenderer":{"title":{"runs":[{"text":"This video isn't available any more"}]},"icon":{"iconType":"ERROR_OUTLINE"}}}]}})"),
         {},
         [](const VideoDetails& details) {
             EXPECT_EQ(details.unavailable_reason(), "This video isn't available any more");
         }},
        {"related lockup whose age line has siblings",
         R"({"contents":{"twoColumnWatchNextResults":{"secondaryResults":{"secondaryResults":{"results":[)" +
             lockup_with_part(R"({"text":{"content":"3 weeks ago"},"accessibilityLabel":"3 weeks ago"})") +
             R"(]}}}},"engagementPanels":[],"responseContext":{}})",
         {},
         [](const VideoDetails& details) {
             const auto& related = details.contents->two_column_watch_next_results.secondary_results;
             // The key beside the text must not turn the part into an unknown one, which would
             // leave this string empty.
             EXPECT_EQ(lockup_parts_text(related->secondary_results.results->items.at(0)), "3 weeks ago|");
         }},
    });
}

} // namespace watch_shapes

namespace channel_shapes {

using channel::Channel;

TEST(LiveShapes, ChannelDocument)
{
    // A page header with two metadata rows: the handle alone in the first, the subscriber and
    // video counts in the second. All three parts have keys beside their text.
    const std::string header = R"({"pageHeaderRenderer":{"content":{"pageHeaderViewModel":{
        "title":{"dynamicTextViewModel":{"text":{"content":"Ferris"}}},
        "image":{"decoratedAvatarViewModel":{"avatar":{"avatarViewModel":{"image":{"sources":[]}}}}},
        "metadata":{"contentMetadataViewModel":{"metadataRows":[
            {"metadataParts":[{"text":{"content":"@ferris"},"enableTruncation":true}]},
            {"metadataParts":[)" +
                               part_with_siblings +
                               R"(,{"text":{"content":"120 videos"},"accessibilityLabel":"120 videos"}]}]}}}}}})";
    // The contents may be missing when a header or alerts are there, but not when the reply has
    // only a response context or actions under a key that carries no page. Those must fail and not
    // pass as an empty channel.
    run_table<Channel>({
        {"page header whose handle and counts have siblings",
         R"({"header":)" + header + R"(,"responseContext":{}})",
         {},
         [](const Channel& page) {
             ASSERT_TRUE(page.header);
             // std::get throws if the header was read as another form, so this also checks which
             // form was chosen.
             const auto& rows =
                 std::get<channel::Header::PageHeader>(page.header->value)
                     .content.page_header_view_model.metadata.content_metadata_view_model.metadata_rows.items;
             ASSERT_EQ(rows.size(), 2u);
             EXPECT_EQ(std::get<MetadataPart::Text>(rows[0].metadata_parts.items.at(0).value).component.text,
                       "@ferris");
             // Two separate parts are expected, and the size is checked before the first is read
             // by index.
             ASSERT_EQ(rows[1].metadata_parts.items.size(), 2u);
             EXPECT_EQ(std::get<MetadataPart::Text>(rows[1].metadata_parts.items[0].value).component.text,
                       "2.52m subscribers");
         }},
        {"a bare response context", R"({"responseContext":{"visitorData":"x"}})", "missing field `contents`", {}},
        {"an unrelated reply",
         R"({"responseContext":{},"onResponseReceivedEndpoints":[]})",
         "missing field `contents`",
         {}},
        {"alerts alone (a terminated channel)",
         R"({"alerts":[{"alertRenderer":{"type":"ERROR","text":{"simpleText":"Gone"}}}],"responseContext":{}})",
         {},
         [](const Channel& page) { ASSERT_TRUE(page.alerts); }},
    });
}

} // namespace channel_shapes

namespace playlist_shapes {

using playlist::Playlist;

// A playlist video without a byline, as courses send it; the length is a string and not a number.
const std::string bylineless =
    R"({"playlistVideoRenderer":{"videoId":"v1","thumbnail":{"thumbnails":[]},"title":{"runs":[{"text":"Lesson 1"}]},"lengthSeconds":"60"}})";

// Builds a playlist page with one tab. The second argument goes straight before the response
// context, so unless it is empty it must end with a comma.
std::string with_tab(const std::string& tab, const std::string& rest = "")
{
    return R"({"contents":{"twoColumnBrowseResultsRenderer":{"tabs":[{"tabRenderer":)" + tab + R"(}]}},)" + rest +
           R"("responseContext":{}})";
}

// Builds a page whose videos come in an action and not in the tab. The argument is the action's
// key, which stands after a tracking key that the decoder has to pass over.
std::string action_page(const char* action)
{
    // The second video is an empty object on purpose: it must be skipped with a warning and not
    // spoil the good one before it.
    return with_tab(R"({"selected":true})", R"("onResponseReceivedActions":[{"clickTrackingParams":"c",")" +
                                                std::string(action) + R"(":{"continuationItems":[)" + bylineless +
                                                R"(,{"playlistVideoRenderer":{}}]}}],)");
}

// Shared by the reload and the append form, as both must fill the same field of the action.
void action_holds_the_video(const Playlist& page)
{
    ASSERT_EQ(page.on_response_received_actions.items.size(), 1u);
    const auto& items = page.on_response_received_actions.items[0].append_continuation_items_action.continuation_items;
    ASSERT_EQ(items.items.size(), 1u);
    EXPECT_EQ(item_as<PlaylistVideoRenderer>(items.items[0]).title, "Lesson 1");
    // The one warning stands for the empty video, so the loss is recorded and not silent.
    EXPECT_EQ(items.warnings.size(), 1u);
}

TEST(LiveShapes, PlaylistDocument)
{
    // An action with videos is enough to make a page without contents valid. An action with only
    // an unknown key is not, so that reply fails just as a bare response context does.
    run_table<Playlist>({
        {"course video without a byline",
         with_tab(R"({"content":{"sectionListRenderer":{"contents":[{"itemSectionRenderer":{"contents":[
             {"playlistVideoListRenderer":{"contents":[)" +
                  bylineless + "]}}]}}]}}}"),
         {},
         [](const Playlist& page) {
             // Follows the nested lists down to the videos; at() throws if a level came out empty,
             // which ends the test instead of reading past the end.
             const auto& tab = page.contents->two_column_browse_results_renderer.contents.items.at(0);
             const auto& section = tab.tab_renderer.content.section_list_renderer.contents.items.at(0);
             const auto& list =
                 section.item_section_renderer.contents.items.at(0).playlist_video_list_renderer.contents;
             ASSERT_EQ(list.items.size(), 1u);
             // The missing byline must leave the field unset, with the video itself still in the
             // list.
             EXPECT_FALSE(item_as<PlaylistVideoRenderer>(list.items[0]).short_byline_text);
         }},
        {"videos in a reload command", action_page("reloadContinuationItemsCommand"), {}, action_holds_the_video},
        {"videos in an append action", action_page("appendContinuationItemsAction"), {}, action_holds_the_video},
        {"videos in an action and nothing else",
         R"({"onResponseReceivedActions":[{"appendContinuationItemsAction":{"continuationItems":[)" + bylineless +
             R"(]}}],"responseContext":{}})",
         {},
         [](const Playlist& page) { EXPECT_EQ(page.on_response_received_actions.items.size(), 1u); }},
        {"a bare response context", R"({"responseContext":{}})", "missing field `contents`", {}},
        {"an unrelated reply",
         R"({"responseContext":{},"onResponseReceivedActions":[{"x":1}]})",
         "missing field `contents`",
         {}},
    });
}

} // namespace playlist_shapes

} // namespace
} // namespace skelda::response
