/*
 * Checks how search replies and trending pages decode into lists of YouTubeListItem, a variant
 * over the kinds of entry. Entries that cannot be decoded leave the list and become warnings,
 * while skipped ones stay in place as json::Skipped, so the indices used here count them. Sections
 * and rich items hold further items, so the same access repeats at each level. The shorter tests
 * pin down number parsing, error messages, the nesting limit and the keys a tab list may sit
 * under.
 */
#include "skelda/response/search.hpp"
#include "skelda/response/trends.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

namespace skelda::response {
namespace {

using testing::error_of;
using testing::fixture;

// std::get throws if the item is of another kind, so a wrong type fails the test. The reference
// points into the item, which must outlive it.
template <class T>
const T& item_as(const YouTubeListItem& item)
{
    return std::get<T>(item.value);
}

TEST(SearchDocument, HandWrittenReplyDecodesEndToEnd)
{
    auto search = search::decode_search(fixture("search_reply.json"));
    ASSERT_TRUE(search) << search.error().text();
    EXPECT_EQ(search->estimated_results, 48213u);
    EXPECT_EQ(search->response_context.visitor_data, "CgtWaXNpdG9yMTIz");

    // The outer list has one section with the results and then the continuation that leads to the
    // next page.
    const auto& outer = search->items();
    ASSERT_EQ(outer.items.size(), 2u);
    EXPECT_TRUE(outer.warnings.empty());
    const auto& continuation = item_as<ContinuationItemRenderer>(outer.items[1]);
    // token() can return a null pointer, so it is checked before being dereferenced.
    ASSERT_NE(continuation.continuation_endpoint.token(), nullptr);
    EXPECT_EQ(*continuation.continuation_endpoint.token(), "EqMDEgRydXN0GpoDU0JTQ0FR");

    const auto& section = item_as<ItemSectionRenderer>(outer.items[0]).contents;
    // Eight items remain, including the two skipped ones at 2 and 5. The two entries that failed
    // are not among them and appear only as the warnings checked at the end.
    ASSERT_EQ(section.items.size(), 8u);
    EXPECT_EQ(item_as<ShowingResultsForRenderer>(section.items[0]).corrected_query, "rust tutorial");

    const auto& video = item_as<VideoRenderer>(section.items[1]);
    EXPECT_EQ(video.video_id, "vid00000001");
    EXPECT_EQ(video.title, "Learning Rust in one hour");
    ASSERT_EQ(video.thumbnail.thumbnails.size(), 2u);
    EXPECT_EQ(video.thumbnail.thumbnails[0].url, "https://i.example.test/vi/vid00000001/hq720.jpg?sqp=-oay");
    EXPECT_EQ(video.length_text, "1:02:03");
    EXPECT_EQ(video.view_count_text, "1,234,567 views");
    EXPECT_EQ(video.published_time_text, "2 years ago");
    ASSERT_TRUE(video.short_byline_text);
    EXPECT_EQ(video.short_byline_text->text, "Ferris Talks");
    ASSERT_TRUE(video.short_byline_text->link);
    EXPECT_EQ(video.short_byline_text->link->target, "UCferris000000000000000");
    ASSERT_EQ(video.owner_badges.items.size(), 1u);
    // Badge styles decode to an enum; this video's owner is Verified, while the channel further
    // down is VerifiedArtist.
    EXPECT_EQ(video.owner_badges.items[0].metadata_badge_renderer.style, ChannelBadgeStyle::Verified);
    EXPECT_EQ(video.badges.items.size(), 1u);
    ASSERT_EQ(video.thumbnail_overlays.items.size(), 1u);
    EXPECT_EQ(video.thumbnail_overlays.items[0].thumbnail_overlay_time_status_renderer.text, "1:02:03");
    ASSERT_TRUE(video.detailed_metadata_snippets);
    EXPECT_EQ(video.detailed_metadata_snippets->items.at(0).snippet_text, "A first look at ownership");
    ASSERT_TRUE(video.channel_thumbnail_supported_renderers);
    // Absent for an ordinary video; the trending test covers the case where it is set.
    EXPECT_FALSE(video.upcoming_event_data);

    EXPECT_TRUE(std::holds_alternative<json::Skipped>(section.items[2].value));
    const auto& channel = item_as<ChannelRenderer>(section.items[3]);
    EXPECT_EQ(channel.description_snippet, "Systems programming, slowly");
    EXPECT_EQ(channel.subscriber_count_text, "98.7K subscribers");
    EXPECT_EQ(channel.owner_badges.items.at(0).metadata_badge_renderer.style, ChannelBadgeStyle::VerifiedArtist);
    const auto& playlist = item_as<PlaylistRenderer>(section.items[4]);
    EXPECT_EQ(playlist.video_count, 12u);
    ASSERT_TRUE(playlist.thumbnails);
    EXPECT_EQ(playlist.thumbnails->size(), 1u);
    EXPECT_TRUE(std::holds_alternative<json::Skipped>(section.items[5].value));

    // A lockup is a generic card whose content type says what it shows, here a playlist. Its
    // byline sits in the first metadata row, and the video count is found only as a badge text on
    // the collection's thumbnail.
    const auto& lockup = item_as<LockupViewModel>(section.items[6]);
    EXPECT_EQ(lockup.content_type, LockupContentType::Playlist);
    EXPECT_EQ(lockup.metadata.lockup_metadata_view_model.title, "Rust mix");
    const auto& rows = lockup.metadata.lockup_metadata_view_model.metadata.content_metadata_view_model.metadata_rows;
    ASSERT_EQ(rows.items.size(), 2u);
    const auto& byline = std::get<MetadataPart::Text>(rows.items[0].metadata_parts.items.at(0).value).component;
    EXPECT_EQ(byline.text, "Ferris Talks");
    const auto& collection = std::get<ContentImage::CollectionThumbnailViewModel>(lockup.content_image.value);
    const auto& overlays = collection.primary_thumbnail.thumbnail_view_model.overlays.items;
    ASSERT_EQ(overlays.size(), 1u);
    EXPECT_EQ(
        overlays[0].thumbnail_overlay_badge_view_model.thumbnail_badges.items.at(0).thumbnail_badge_view_model.text,
        "24 videos");

    const auto& shorts = item_as<ShortsLockupViewModel>(section.items[7]);
    EXPECT_EQ(shorts.overlay_metadata.primary_text, "Borrow checker in 30s");
    EXPECT_EQ(shorts.overlay_metadata.secondary_text, "2.1M views");

    ASSERT_EQ(section.warnings.size(), 2u);
    // The warning quotes the rejected JSON in full, which is what makes a dropped entry traceable.
    EXPECT_EQ(section.warnings[0].text, R"(error deserializing item: {"videoRenderer":{"videoId":"broken01"}})");
    EXPECT_EQ(section.warnings[1].text, "error deserializing item: 7");
}

TEST(SearchDocument, EstimatedResultsIsADecimalString)
{
    // The tail of a document, including its closing brace, so each case only has to put `{` and
    // its own first field in front.
    const std::string rest =
        R"("contents":{"twoColumnSearchResultsRenderer":{"primaryContents":{"sectionListRenderer":{"contents":[]}}}},"responseContext":{}})";
    struct Case {
        std::string estimated;
        // The value is optional, so a null in the reply and a document that fails need separate
        // marks.
        std::optional<std::uint64_t> expected; // none with `decodes` false means the document fails
        bool decodes;
    };
    // A leading plus and leading zeros are accepted, so "007" gives 7. An empty string, an inner
    // space, a minus sign or a bare number fails the whole document, and does not just clear the
    // count. The last case is 2 to the power of 64, one more than a 64-bit unsigned integer can
    // hold, and it is refused rather than wrapped to 0.
    const Case cases[] = {
        {R"("+42")", 42, true},
        {R"("007")", 7, true},
        {"null", std::nullopt, true},
        {R"("")", std::nullopt, false},
        {R"("4 2")", std::nullopt, false},
        {R"("-42")", std::nullopt, false},
        {"42", std::nullopt, false},
        {R"("18446744073709551616")", std::nullopt, false},
    };
    for (const Case& c : cases) {
        auto search = search::decode_search(R"({"estimatedResults":)" + c.estimated + "," + rest);
        ASSERT_EQ(search.has_value(), c.decodes) << c.estimated;
        if (c.decodes) {
            EXPECT_EQ(search->estimated_results, c.expected) << c.estimated;
        }
    }
    // Leaving the field out has the same effect as null: the reply decodes without an estimate.
    auto absent = search::decode_search("{" + rest);
    ASSERT_TRUE(absent);
    EXPECT_FALSE(absent->estimated_results);
    EXPECT_EQ(error_of<search::Search>(R"({"estimatedResults":42,)" + rest),
              "invalid type: integer `42`, expected a string");
}

TEST(SearchDocument, ShapeErrors)
{
    const std::string contents =
        R"("contents":{"twoColumnSearchResultsRenderer":{"primaryContents":{"sectionListRenderer":{"contents":[]}}}})";
    // Unlike a playlist page, a search reply must have its context block.
    EXPECT_EQ(error_of<search::Search>("{" + contents + "}"), "missing field `responseContext`");
    // A struct may also be given as an array of its fields in order. Too short an array is an
    // error that names the expected size, and here the empty array is reported as length 1 too.
    EXPECT_EQ(error_of<search::Search>(R"(["1"])"), "invalid length 1, expected struct Search with 3 elements");
    EXPECT_EQ(error_of<search::Search>("[]"), "invalid length 1, expected struct Search with 3 elements");
    // The second value would be invalid by itself, but the repeated key is what gets reported.
    EXPECT_EQ(
        error_of<search::Search>(
            R"({"responseContext":{},"contents":{"twoColumnSearchResultsRenderer":{"primaryContents":{"sectionListRenderer":{"contents":[]}}},"twoColumnSearchResultsRenderer":{}}})"),
        "duplicate field `twoColumnSearchResultsRenderer`");
    EXPECT_EQ(error_of<search::Search>(R"({"responseContext":{},"contents":[]})"),
              "invalid length 0, expected struct Contents with 1 element");
    // Text after the end of the document fails it, even when that text is a valid object.
    EXPECT_FALSE(search::decode_search("{" + contents + R"(,"responseContext":{}} {})"));
}

// An unknown field is ignored, yet its depth still counts towards the limit on nesting.
TEST(SearchDocument, NestingLimitCountsSkippedValues)
{
    // Builds a valid reply with an extra unknown field of nested empty arrays; levels of 2 would
    // give `[[]]`.
    auto with_noise = [](int levels) {
        return R"({"responseContext":{},"contents":{"twoColumnSearchResultsRenderer":{"primaryContents":)"
               R"({"sectionListRenderer":{"contents":[]}}}},"noise":)" +
               std::string(static_cast<std::size_t>(levels), '[') + std::string(static_cast<std::size_t>(levels), ']') +
               "}";
    };
    EXPECT_TRUE(search::decode_search(with_noise(126))); // 127 levels with the document's own object
    // One level more makes 128 with the outer object, and the document is refused.
    EXPECT_FALSE(search::decode_search(with_noise(127)));
}

TEST(TrendingDocument, HandWrittenReplyDecodesEndToEnd)
{
    auto trending = trends::decode_trending(fixture("trending_reply.json"));
    ASSERT_TRUE(trending) << trending.error().text();
    ASSERT_EQ(trending->tabs().size(), 2u); // the expandable tab has no tabRenderer
    // The second tab is kept although it has nothing to show.
    EXPECT_TRUE(trending->tabs()[1].tab_renderer.content.section_list_renderer.contents.items.empty());

    const auto& list = trending->tabs()[0].tab_renderer.content.section_list_renderer.contents;
    ASSERT_EQ(list.items.size(), 5u);
    // A rich item wraps another item, so item_as is applied twice, with the content dereferenced
    // in between.
    const auto& first = item_as<VideoRenderer>(*item_as<RichItemRenderer>(list.items[0]).content);
    EXPECT_EQ(first.video_id, "trend000001");
    ASSERT_TRUE(first.upcoming_event_data);
    EXPECT_EQ(first.upcoming_event_data->start_time, 1767225600);

    // The reel's publication time is not on the item itself but deep in the overlay of its
    // navigation endpoint.
    const auto& reel = item_as<ReelItemRenderer>(*item_as<RichItemRenderer>(list.items[1]).content);
    EXPECT_EQ(reel.headline, "Cat meets cucumber");
    ASSERT_TRUE(reel.navigation_endpoint);
    EXPECT_EQ(reel.navigation_endpoint->reel_watch_endpoint.overlay.reel_player_overlay_renderer
                  .reel_player_header_supported_renderers.reel_player_header_renderer.timestamp_text,
              "3 days ago");

    EXPECT_TRUE(std::holds_alternative<json::Skipped>(list.items[2].value));
    // Three levels here: list, rich item, section. The section keeps its own warnings, so the
    // video without a thumbnail is recorded on the shelf and not on the outer list.
    const auto& shelf = item_as<ItemSectionRenderer>(*item_as<RichItemRenderer>(list.items[3]).content).contents;
    ASSERT_EQ(shelf.items.size(), 1u);
    EXPECT_EQ(item_as<VideoRenderer>(shelf.items[0]).title, "Match highlights");
    ASSERT_EQ(shelf.warnings.size(), 1u);
    EXPECT_EQ(
        shelf.warnings[0].text,
        R"(error deserializing item: {"videoRenderer":{"videoId":"trend000003","title":{"simpleText":"No thumbnail"}}})");

    const auto& continuation = item_as<ContinuationItemRenderer>(list.items[4]).continuation_endpoint;
    ASSERT_NE(continuation.token(), nullptr);
    EXPECT_EQ(*continuation.token(), "4qmFsgJhEhBGRXRyZW5kaW5n");

    // The only warning at this level is the rich item without content, which confirms that the
    // shelf's warning was not passed up.
    ASSERT_EQ(list.warnings.size(), 1u);
    EXPECT_EQ(list.warnings[0].text, R"(error deserializing item: {"richItemRenderer":{}})");
}

TEST(TrendingDocument, TabListUnderAnyContainerKey)
{
    const std::string tab = R"({"tabRenderer":{"content":{"sectionListRenderer":{"contents":[]}}}})";
    // The same two tabs are found whichever of the three names holds the list.
    for (const char* key : {"tabs", "contents", "items"}) {
        auto trending = trends::decode_trending(R"({"contents":{"twoColumnBrowseResultsRenderer":{")" +
                                                std::string(key) + R"(":[)" + tab + "," + tab + "]}}}");
        ASSERT_TRUE(trending) << key;
        EXPECT_EQ(trending->tabs().size(), 2u) << key;
    }
    // A tab without content is dropped, which leaves an empty tab list but not an error.
    auto broken =
        trends::decode_trending(R"({"contents":{"twoColumnBrowseResultsRenderer":{"tabs":[{"tabRenderer":{}}]}}})");
    ASSERT_TRUE(broken);
    EXPECT_TRUE(broken->tabs().empty());
    // With no list under any key, the error names `contents`, the same message as when the outer
    // `contents` is missing.
    EXPECT_EQ(error_of<trends::Trending>(R"({"contents":{"twoColumnBrowseResultsRenderer":{}}})"),
              "missing field `contents`");
    EXPECT_EQ(error_of<trends::Trending>(R"({"header":{}})"), "missing field `contents`");
}

} // namespace
} // namespace skelda::response
