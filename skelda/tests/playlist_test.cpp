/*
 * Checks how a playlist page decodes, from a full fixture down to one-line bodies. A page may
 * carry contents, a header, a sidebar and alerts; one of these is enough, and a page with none of
 * them is an error. Entries in the video list and the sidebar list are dropped when they do not
 * decode, but a bad header fails the whole page. The header comes in two forms held in one
 * variant, so tests pick the alternative with std::get before reading its fields.
 */
#include "skelda/response/playlist.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace skelda::response::playlist {
namespace {

using testing::error_of;
using testing::fixture;

TEST(PlaylistDocument, HandWrittenRendererHeaderPlaylistDecodesEndToEnd)
{
    // The later checks dereference the page and its optional parts, so each step that could be
    // empty or short is asserted first. ASSERT stops the test there, where EXPECT would go on to
    // read a missing value.
    auto page = decode_playlist(fixture("playlist_page.json"));
    ASSERT_TRUE(page) << page.error().text();

    ASSERT_TRUE(page->contents);
    const auto& tabs = page->contents->two_column_browse_results_renderer.contents.items;
    ASSERT_EQ(tabs.size(), 1u);
    const auto& sections = tabs[0].tab_renderer.content.section_list_renderer.contents.items;
    ASSERT_EQ(sections.size(), 1u);
    const auto& lists = sections[0].item_section_renderer.contents.items;
    ASSERT_EQ(lists.size(), 1u);
    const auto& videos = lists[0].playlist_video_list_renderer.contents;
    // The list holds two videos and a continuation as its last item. The one entry that could not
    // be decoded is counted in `warnings` and takes no place in `items`.
    ASSERT_EQ(videos.items.size(), 3u);
    EXPECT_EQ(videos.warnings.size(), 1u);
    EXPECT_EQ(std::get<PlaylistVideoRenderer>(videos.items[1].value).length_seconds, 754u);
    const auto& next = std::get<ContinuationItemRenderer>(videos.items[2].value);
    // token() returns something to dereference, and the fixture supplies a token here.
    EXPECT_EQ(*next.continuation_endpoint.token(), "playlist-page-2");

    ASSERT_TRUE(page->header);
    const auto& header = std::get<HeaderRenderer>(page->header->value);
    EXPECT_EQ(header.playlist_id, "PLrust");
    EXPECT_EQ(header.title, "Rust from scratch");
    // The description is optional in this header form; the page's description is read from the
    // sidebar below.
    EXPECT_FALSE(header.description_text);
    EXPECT_EQ(header.num_videos_text, "2 videos");
    ASSERT_TRUE(header.owner_text);
    EXPECT_EQ(header.owner_text->text, "Ferris Talks");
    ASSERT_TRUE(header.playlist_header_banner);
    ASSERT_EQ(header.byline.size(), 2u);
    EXPECT_EQ(header.byline[1].playlist_byline_renderer.text, "Updated today");

    ASSERT_TRUE(page->sidebar);
    const auto& sidebar = page->sidebar->playlist_sidebar_renderer.contents.items;
    ASSERT_EQ(sidebar.size(), 1u);
    const auto& info = sidebar[0].playlist_sidebar_primary_info_renderer;
    // at(0) throws on an empty list, so a lost description fails the test instead of reading out
    // of bounds.
    EXPECT_EQ(info.description->at(0).text, "All the parts");
    EXPECT_EQ(info.thumbnail_renderer.playlist_video_thumbnail_renderer.thumbnail.thumbnails.size(), 1u);
    // Order matters in this comparison: the stats must stay in the sequence the page gives them.
    EXPECT_EQ(info.stats, (std::vector<std::string>{"2 videos", "1,234 views", "Updated today"}));
    ASSERT_TRUE(page->alerts);
    EXPECT_EQ(page->alerts->size(), 1u);
}

TEST(PlaylistDocument, PageHeaderViewModelDecodes)
{
    // The second header form, with each text and image wrapped in its own view model. The body has
    // no contents or sidebar, so it also shows that a header alone makes a page. Of the three
    // actions, only the `buttonViewModel` is kept; the toggle button and the number 7 are dropped
    // without failing the row.
    auto page =
        decode_playlist(R"({"responseContext":{},"header":{"pageHeaderRenderer":{"content":{"pageHeaderViewModel":{
        "title":{"dynamicTextViewModel":{"text":{"content":"Rust from scratch"}}},
        "metadata":{"contentMetadataViewModel":{"metadataRows":[{"metadataParts":[{"text":{"content":"Ferris Talks"}}]}]}},
        "actions":{"flexibleActionsViewModel":{"actionsRows":[{"actions":[
            {"buttonViewModel":{"onTap":{"innertubeCommand":{"watchEndpoint":{"videoId":"vid00000004"}}}}},
            {"toggleButtonViewModel":{}}, 7]}]}},
        "description":{"descriptionPreviewViewModel":{"description":{"content":"All the parts"}}},
        "heroImage":{"contentPreviewImageViewModel":{"image":{"sources":[{"url":"https://i.example.test/pl/hero.jpg","width":480,"height":270}]}}}}}}}})");
    ASSERT_TRUE(page) << page.error().text();
    const auto& inner = std::get<Header::PageHeader>(page->header->value).content.page_header_view_model;
    EXPECT_EQ(inner.title.dynamic_text_view_model.text, "Rust from scratch");
    ASSERT_EQ(inner.actions.flexible_actions_view_model.actions_rows.size(), 1u);
    EXPECT_EQ(inner.actions.flexible_actions_view_model.actions_rows[0].actions.items.size(), 1u);
    EXPECT_EQ(inner.description.description_preview_view_model.description->at(0).text, "All the parts");
    EXPECT_EQ(inner.hero_image.content_preview_image_view_model.image.thumbnails.size(), 1u);
}

// The header is not treated leniently: an error at any depth tried here becomes the page's error,
// with the message of the innermost failure.
TEST(PlaylistDocument, HeaderFailuresFailThePage)
{
    // The parts of a view model that the next cases share, leaving out `title` and `heroImage`.
    // Used alone it fails on `title`, the first of the two missing fields to be reported; with a
    // title added it fails on `heroImage`.
    const std::string view_model_rest =
        R"("metadata":{"contentMetadataViewModel":{"metadataRows":[]}},"actions":{"flexibleActionsViewModel":{"actionsRows":[]}},"description":{"descriptionPreviewViewModel":{}})";
    struct Case {
        std::string header;
        const char* outcome;
    };
    // The first case is the baseline: title and count as text objects, with no owner and no
    // byline. The others break one thing at a time. An absent `byline` is fine but a null one is
    // not, and an owner with no runs fails instead of counting as absent. An action row without
    // `actions` also fails the page, unlike a metadata row without its parts, which is just
    // dropped.
    const Case cases[] = {
        {R"({"playlistHeaderRenderer":{"playlistId":"p","title":{"simpleText":"t"},"numVideosText":{"simpleText":"1"}}})",
         "decoded"},
        {R"({"playlistHeaderRenderer":{"playlistId":"p","title":"t","numVideosText":"1","ownerText":{"runs":[]}}})",
         "invalid length 0, expected at least 1"},
        {R"({"playlistHeaderRenderer":{"playlistId":"p","title":"t","numVideosText":"1","byline":null}})",
         "invalid type: null, expected a sequence"},
        {R"({"playlistHeaderRenderer":{"title":"t"}})", "missing field `playlistId`"},
        {R"("playlistHeaderRenderer")", "invalid type: unit variant, expected newtype variant"},
        {R"({"musicHeaderRenderer":{}})",
         "unknown variant `musicHeaderRenderer`, expected `playlistHeaderRenderer` or `pageHeaderRenderer`"},
        {R"({"pageHeaderRenderer":{"content":{}}})", "missing field `pageHeaderViewModel`"},
        {R"({"pageHeaderRenderer":{"content":{"pageHeaderViewModel":{)" + view_model_rest + "}}}}",
         "missing field `title`"},
        {R"({"pageHeaderRenderer":{"content":{"pageHeaderViewModel":{"title":{"dynamicTextViewModel":{"text":{"content":"t"}}},)" +
             view_model_rest + "}}}}",
         "missing field `heroImage`"},
        {R"({"pageHeaderRenderer":{"content":{"pageHeaderViewModel":{"title":{"dynamicTextViewModel":{"text":{"content":"t"}}},"heroImage":{"contentPreviewImageViewModel":{"image":{}}},"metadata":{"contentMetadataViewModel":{"metadataRows":[]}},"actions":{"flexibleActionsViewModel":{"actionsRows":[{"actions":[]},{}]}},"description":{"descriptionPreviewViewModel":[]}}}}})",
         "missing field `actions`"},
        {R"({"pageHeaderRenderer":{"content":{"pageHeaderViewModel":{"title":{"dynamicTextViewModel":{"text":{"content":"t"}}},"heroImage":{"contentPreviewImageViewModel":{"image":{}}},"metadata":{"contentMetadataViewModel":{"metadataRows":[]}},"actions":{"flexibleActionsViewModel":{"actionsRows":[]}},"description":{"descriptionPreviewViewModel":{"description":5}}}}}})",
         "invalid type: integer `5`, expected struct AttributedText"},
    };
    for (const auto& c : cases) {
        // The header is spliced in as raw JSON, so a case can supply a bare string as well as an
        // object. It is also printed on failure to show which case broke.
        EXPECT_EQ(error_of<Playlist>(R"({"responseContext":{},"header":)" + c.header + "}"), c.outcome) << c.header;
    }
}

// Covers what counts as a playlist at the top level, and which faults in a part fail the whole
// page.
TEST(PlaylistDocument, DocumentLevelOutcomes)
{
    struct Case {
        const char* body;
        const char* outcome;
    };
    // Null parts count as absent, so a body of nulls fails just like an empty one. A part that is
    // present but malformed reports its own missing field instead. A null context is an error
    // although leaving it out is allowed. Arrays are read by position: three nulls still hold
    // nothing, while the five-element one passes because its fourth element is an empty alerts
    // list, and that counts as present.
    const Case cases[] = {
        // Nothing of a playlist is an error, not an empty playlist.
        {R"({"responseContext":{}})", "missing field `contents`"},
        {R"({"contents":null,"header":null,"sidebar":null,"alerts":null,"responseContext":{}})",
         "missing field `contents`"},
        {R"({"contents":{},"responseContext":{}})", "missing field `twoColumnBrowseResultsRenderer`"},
        {R"({"sidebar":{},"responseContext":{}})", "missing field `playlistSidebarRenderer`"},
        {R"({"alerts":[3],"responseContext":{}})", "decoded"},
        // The context block is not needed: a reply without it is read for what else it holds.
        {R"({"header":null})", "missing field `contents`"},
        {R"({"responseContext":null})", "invalid type: null, expected struct ResponseContext"},
        {R"([null,null,null])", "missing field `contents`"},
        {R"([null,null,null,[],{}])", "decoded"},
        {R"(7)", "invalid type: integer `7`, expected struct Playlist"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of<Playlist>(c.body), c.outcome) << c.body;

    // The only sidebar entry does not decode and is dropped. The sidebar is still present, so the
    // page is accepted with an empty list.
    auto sidebar = decode_playlist(R"({"responseContext":{},"sidebar":{"playlistSidebarRenderer":{"contents":[
        {"playlistSidebarPrimaryInfoRenderer":{"thumbnailRenderer":{"playlistVideoThumbnailRenderer":{"thumbnail":{}}}}}]}}})");
    ASSERT_TRUE(sidebar) << sidebar.error().text();
    EXPECT_TRUE(sidebar->sidebar->playlist_sidebar_renderer.contents.items.empty());
    // An object where a list of alerts is expected gives an empty list, not an error, and that
    // list is enough to make a page.
    auto alerts = decode_playlist(R"({"responseContext":{},"alerts":{}})");
    ASSERT_TRUE(alerts && alerts->alerts);
    EXPECT_TRUE(alerts->alerts->empty());
}

} // namespace
} // namespace skelda::response::playlist
