/*
 * Checks how YouTube list JSON decodes into renderer types: which keys and aliases are accepted,
 * which parts may be missing, and how much a bad part costs. Successful input goes through
 * testing::parse and its fields are compared, while error_of turns a decode into its message, or
 * "decoded" when it succeeds. Lists are lenient about single elements: an unknown renderer stays
 * as a Skipped item, and an element that cannot be decoded becomes a warning in the list that held
 * it. Messages are compared word for word in nearly all error checks, so a change of wording in
 * the decoder breaks these tests.
 */
#include "skelda/response/video_item.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

namespace skelda::response {
namespace {

using testing::error_of;

// A video with just an id, a thumbnail holder and a title. The last check of
// OptionalPartsAndLenientLists drops the title and gets an error, so this cannot shrink there.
const std::string minimal_video = R"({"videoId":"v1","thumbnail":{"thumbnails":[]},"title":{"simpleText":"T"}})";

// Splices extra in as further members behind the fixed ones. The comma is already in place, so
// extra must hold at least one member and no trailing comma: "badges":null ends up as the fourth
// member of the object.
std::string video_with(const std::string& extra)
{
    return R"({"videoId":"v1","thumbnail":{"thumbnails":[]},"title":{"simpleText":"T"},)" + extra + "}";
}

// Decodes the elements as the contents of a list renderer. A failed parse is recorded without
// stopping the test and yields an empty list, so callers assert the item count before they index.
json::ItemSkippingList<YouTubeListItem> list(const std::string& elements)
{
    auto renderer = testing::parse<YouTubeListRenderer>(R"({"contents":[)" + elements + "]}");
    EXPECT_TRUE(renderer) << elements;
    return renderer ? renderer->contents : json::ItemSkippingList<YouTubeListItem>{};
}

TEST(YouTubeListItem, KeysAliasesAndFallback)
{
    // Eight elements go in: three videos under different keys, two objects with unknown keys, a
    // bare string, an object with two keys, and a number. Five come out as items and three as
    // warnings.
    auto items =
        list(R"({"videoRenderer":)" + minimal_video + R"(},{"gridVideoRenderer":)" + minimal_video +
             R"(},{"compactVideoRenderer":)" + minimal_video + R"(},{"promotedSparklesWebRenderer":{"x":[1,2]}},
                      {"none":null},"videoRenderer",{"videoRenderer":{},"channelRenderer":{}},3)");
    ASSERT_EQ(items.items.size(), 5u);
    // The three video keys give equal values, so the key that was used leaves no trace in the
    // item.
    EXPECT_EQ(items.items[0], items.items[1]);
    EXPECT_EQ(items.items[1], items.items[2]);
    // An unknown key is not an error. Its payload, be it an object with an array or null, is
    // passed over, and the element still takes its place among the items.
    EXPECT_TRUE(std::holds_alternative<json::Skipped>(items.items[3].value));
    EXPECT_TRUE(std::holds_alternative<json::Skipped>(items.items[4].value));
    // Warnings quote the JSON of the refused element and keep the input order.
    EXPECT_EQ(items.warnings,
              (std::vector<json::Warning>{{R"(error deserializing item: "videoRenderer")"},
                                          {R"(error deserializing item: {"videoRenderer":{},"channelRenderer":{}})"},
                                          {"error deserializing item: 3"}}));

    // A known key given as a bare string lacks its payload. The message shows whether the
    // alternative wraps another type (newtype) or has fields of its own (struct).
    EXPECT_EQ(error_of<YouTubeListItem>(R"("adSlotRenderer")"), "invalid type: unit variant, expected newtype variant");
    EXPECT_EQ(error_of<YouTubeListItem>(R"("richItemRenderer")"),
              "invalid type: unit variant, expected struct variant");
    EXPECT_EQ(error_of<YouTubeListItem>(R"({"richItemRenderer":{}})"), "missing field `content`");
    EXPECT_EQ(error_of<YouTubeListItem>(R"({"richItemRenderer":5})"),
              "invalid type: integer `5`, expected struct variant");
    // The key items is an alias of contents, so giving both counts as a duplicate even though the
    // spellings differ.
    EXPECT_EQ(error_of<YouTubeListItem>(R"({"itemSectionRenderer":{"contents":[],"items":[]}})"),
              "duplicate field `contents`");
    // A struct variant may also come as an array of its fields in order, which is why the
    // complaint is about the length and not about the type.
    EXPECT_EQ(error_of<YouTubeListItem>(R"({"channelAgeGateRenderer":["title"]})"),
              "invalid length 1, expected struct variant YouTubeListItem::ChannelAgeGateRenderer with 2 elements");
}

TEST(YouTubeListItem, NestedItemsKeepTheirOwnWarnings)
{
    // Five elements, of which the last age gate lacks mainText and is dropped with a warning. The
    // grid also holds a bad element, the number 7, two levels down.
    auto items =
        list(R"({"richItemRenderer":{"content":{"reelItemRenderer":{"videoId":"r","thumbnail":{},"headline":"h"}}}},
        {"shelfRenderer":{"content":{"expandedShelfContentsRenderer":{"items":[{"videoRenderer":)" +
             minimal_video + R"(}]}}}},
        {"gridRenderer":{"items":[{"videoRenderer":)" +
             minimal_video + R"(},{"unknownRenderer":{}},7]}},
        {"channelAgeGateRenderer":{"channelTitle":"C","mainText":{"simpleText":"Age-restricted"}}},
        {"channelAgeGateRenderer":{"channelTitle":"C"}})");
    ASSERT_EQ(items.items.size(), 4u);
    // The 7 inside the grid is not counted here, because a nested list collects its own warnings.
    EXPECT_EQ(items.warnings.size(), 1u);
    // The content of a rich item is reached through an indirection, as it is itself a list item.
    const auto& reel = std::get<ReelItemRenderer>(std::get<RichItemRenderer>(items.items[0].value).content->value);
    EXPECT_EQ(reel.headline, "h");
    EXPECT_FALSE(reel.navigation_endpoint);
    EXPECT_FALSE(reel.view_count_text);
    // A shelfRenderer decodes to the same type as a richItemRenderer, and the expanded shelf
    // inside it to an ItemSectionRenderer, its items filling contents.
    const auto& shelf = std::get<RichItemRenderer>(items.items[1].value).content->value;
    EXPECT_EQ(std::get<ItemSectionRenderer>(shelf).contents.items.size(), 1u);
    const auto& grid = std::get<ItemSectionRenderer>(items.items[2].value).contents;
    // The video and the unknown renderer stay; the 7 appears just as a warning.
    ASSERT_EQ(grid.items.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<json::Skipped>(grid.items[1].value));
    EXPECT_EQ(grid.warnings, (std::vector<json::Warning>{{"error deserializing item: 7"}}));
    EXPECT_EQ(std::get<ChannelAgeGateRenderer>(items.items[3].value).main_text, "Age-restricted");

    // richGridRenderer is an alias that fills section_list_renderer. When both keys are present,
    // the duplicate is reported under the main name.
    auto wrap = testing::parse<YouTubeListRendererWrap>(R"({"richGridRenderer":{"contents":[]}})");
    ASSERT_TRUE(wrap);
    EXPECT_TRUE(wrap->section_list_renderer.contents.items.empty());
    EXPECT_EQ(error_of<YouTubeListRendererWrap>(
                  R"({"sectionListRenderer":{"contents":[]},"richGridRenderer":{"contents":[]}})"),
              "duplicate field `sectionListRenderer`");
    EXPECT_EQ(error_of<YouTubeListRendererWrap>("{}"), "missing field `sectionListRenderer`");
    // Leniency covers the elements, not the container: contents that is no array fails the whole
    // list.
    EXPECT_EQ(error_of<YouTubeListRenderer>(R"({"contents":{}})"), "invalid type: map, expected a sequence");
}

TEST(VideoRenderer, OptionalPartsAndLenientLists)
{
    auto minimal = testing::parse<VideoRenderer>(minimal_video);
    ASSERT_TRUE(minimal);
    EXPECT_FALSE(minimal->short_byline_text || minimal->published_time_text || minimal->detailed_metadata_snippets ||
                 minimal->upcoming_event_data);

    // Mixes accepted and refused entries in one video, to show that a refused badge or overlay
    // does not fail the video around it.
    auto video = testing::parse<VideoRenderer>(video_with(R"(
        "badges":[{"metadataBadgeRenderer":{"style":"BADGE_STYLE_TYPE_LIVE_NOW"}},{"metadataBadgeRenderer":{"style":"BADGE_STYLE_TYPE_MEMBERS_ONLY"}}],
        "ownerBadges":[{"metadataBadgeRenderer":{"style":"BADGE_STYLE_TYPE_COLLECTION"}}],
        "thumbnailOverlays":[
            {"thumbnailOverlayTimeStatusRenderer":{"text":{"simpleText":"1:00"}}},
            {"thumbnailOverlayTimeStatusRenderer":{"text":"LIVE","style":"LIVE"}},
            {"thumbnailOverlayTimeStatusRenderer":{"text":"S","style":"SHORTS"}},
            {"thumbnailOverlayTimeStatusRenderer":{"text":"2:00","style":"UPCOMING"}},
            {"thumbnailOverlayTimeStatusRenderer":{"text":"3:00","style":3}},
            {"thumbnailOverlayTimeStatusRenderer":{"style":"LIVE"}},
            {"thumbnailOverlayResumePlaybackRenderer":{"percentDurationWatched":10}}],
        "detailedMetadataSnippets":[],
        "publishedTimeText":null,
        "upcomingEventData":{"startTime":"+1767225600"})"));
    ASSERT_TRUE(video) << video.error().text();
    // One of the two badges is kept. The sole owner badge has a style that is not accepted, which
    // leaves an empty list.
    EXPECT_EQ(video->badges.items.size(), 1u);
    EXPECT_TRUE(video->owner_badges.items.empty());
    // Of seven overlays five remain: the one without text and the resume overlay are dropped. The
    // order is kept, so styles can be compared by position.
    std::vector<TimeOverlayStyle> styles;
    for (const auto& overlay : video->thumbnail_overlays.items)
        styles.push_back(overlay.thumbnail_overlay_time_status_renderer.style);
    // A missing style, the unlisted "UPCOMING" and the number 3 all fall back to Default, so a bad
    // style does not cost the overlay.
    EXPECT_EQ(styles, (std::vector<TimeOverlayStyle>{TimeOverlayStyle::Default, TimeOverlayStyle::Live,
                                                     TimeOverlayStyle::Shorts, TimeOverlayStyle::Default,
                                                     TimeOverlayStyle::Default}));
    // An empty list that is present differs from a missing one: the optional is set and holds no
    // items.
    ASSERT_TRUE(video->detailed_metadata_snippets);
    EXPECT_TRUE(video->detailed_metadata_snippets->items.empty());
    // An explicit null reads the same as a missing field here.
    EXPECT_FALSE(video->published_time_text);
    // The start time is a string of digits that may carry a plus sign.
    EXPECT_EQ(video->upcoming_event_data->start_time, 1767225600);

    // One extra member and the message it leads to, with "decoded" standing for success.
    struct Case {
        std::string extra;
        const char* error;
    };
    // The start time is signed, so "-5" passes, but a JSON number is refused because a string is
    // required. Null is fine for an optional field such as detailedMetadataSnippets, yet fails for
    // badges, which may be left out but must be an array when given.
    const Case cases[] = {
        {R"("upcomingEventData":{"startTime":"-5"})", "decoded"},
        {R"("upcomingEventData":{"startTime":""})", "cannot parse integer from empty string"},
        {R"("upcomingEventData":{"startTime":"12a"})", "invalid digit found in string"},
        {R"("upcomingEventData":{"startTime":1767225600})", "invalid type: integer `1767225600`, expected a string"},
        {R"("shortBylineText":{"simpleText":"Ferris"})", "invalid length 0, expected at least 1"},
        {R"("badges":null)", "invalid type: null, expected a sequence"},
        {R"("channelThumbnailSupportedRenderers":{"channelThumbnailWithLinkRenderer":{}})",
         "missing field `thumbnail`"},
        {R"("detailedMetadataSnippets":null,"descriptionSnippet":null)", "decoded"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of<VideoRenderer>(video_with(c.extra)), c.error) << c.extra;
    EXPECT_EQ(error_of<VideoRenderer>(R"({"videoId":"v1","thumbnail":{}})"), "missing field `title`");
}

TEST(PlaylistAndChannelRenderers, CountsAndLenientFields)
{
    const std::string entry = R"({"videoId":"v","thumbnail":{},"title":"t","shortBylineText":{"runs":[{"text":"c"}]}})";
    // Removes the closing brace of entry, appends the extra members and closes the object again.
    auto with = [&](const std::string& extra) { return entry.substr(0, entry.size() - 1) + "," + extra + "}"; };
    struct Case {
        std::string body;
        std::optional<std::uint32_t> length;
        std::vector<std::string> info;
    };
    // "213" and "+00213" both give 213, and null or no field gives no length. videoInfo keeps its
    // runs as separate strings, separator included, turns plain text into one string, and becomes
    // empty rather than failing on a 5.
    const Case cases[] = {
        {with(
             R"("lengthSeconds":"213","videoInfo":{"runs":[{"text":"1K views"},{"text":" • "},{"text":"1 day ago"}]})"),
         213,
         {"1K views", " • ", "1 day ago"}},
        {with(R"("lengthSeconds":"+00213","videoInfo":{"simpleText":"one"})"), 213, {"one"}},
        {with(R"("lengthSeconds":null,"videoInfo":5)"), std::nullopt, {}},
        {entry, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        auto video = testing::parse<PlaylistVideoRenderer>(c.body);
        ASSERT_TRUE(video) << c.body;
        EXPECT_EQ(video->length_seconds, c.length) << c.body;
        EXPECT_EQ(video->video_info, c.info) << c.body;
    }
    // A bare number, a negative and 4294967296, one above the largest 32-bit unsigned value, must
    // all fail. The exact message is left open.
    for (const char* length : {"213", R"("-1")", R"("4294967296")"}) {
        EXPECT_NE(error_of<PlaylistVideoRenderer>(with(std::string(R"("lengthSeconds":)") + length)), "decoded")
            << length;
    }

    // Left without its closing brace, so each use has to append one.
    const std::string playlist = R"({"playlistId":"PL1","title":"p")";
    // A count of "0" is a value of its own and not the same as no count.
    EXPECT_EQ(testing::parse<PlaylistRenderer>(playlist + R"(,"videoCount":"0"})")->video_count, 0u);
    // 18446744073709551616 is 2 to the power 64, one more than 64 unsigned bits can hold.
    EXPECT_EQ(error_of<PlaylistRenderer>(playlist + R"(,"videoCount":"18446744073709551616"})"),
              "number too large to fit in target type");
    // Thumbnail sets are strict, unlike badges: one bad width in the second set fails the whole
    // playlist.
    EXPECT_EQ(error_of<PlaylistRenderer>(
                  playlist + R"(,"thumbnails":[{"thumbnails":[]},{"thumbnails":[{"url":"u","width":-1}]}]})"),
              "invalid value: integer `-1`, expected u32");
    EXPECT_EQ(error_of<PlaylistRenderer>(playlist + R"(,"thumbnails":[{"thumbnails":[{"url":"u"}]}]})"), "decoded")
        << "images without sizes";
    // A set without images and one spelled with sources both count. The badge with style "OTHER"
    // is dropped.
    auto badges = testing::parse<PlaylistRenderer>(playlist + R"(,"thumbnails":[{},{"sources":[]}],"ownerBadges":[
        {"metadataBadgeRenderer":{"style":"BADGE_STYLE_TYPE_VERIFIED"}},{"metadataBadgeRenderer":{"style":"OTHER"}}]})");
    ASSERT_TRUE(badges);
    EXPECT_EQ(badges->thumbnails->size(), 2u);
    EXPECT_EQ(badges->owner_badges.items.size(), 1u);

    const std::string channel = R"({"channelId":"UC1","title":"c","thumbnail":{})";
    auto bare = testing::parse<ChannelRenderer>(channel + "}");
    ASSERT_TRUE(bare);
    // A missing snippet becomes an empty string, whereas a null one is handed to the text decoder
    // and fails.
    EXPECT_EQ(bare->description_snippet, "");
    EXPECT_FALSE(bare->video_count_text);
    EXPECT_EQ(error_of<ChannelRenderer>(channel + R"(,"descriptionSnippet":null})"),
              "data did not match any variant of untagged enum Text");
}

TEST(ShortsAndLockups, RequiredPartsAndSwallowedFailures)
{
    // The full nesting from the watch endpoint down to the timestamp text, which gives the reel a
    // navigation endpoint.
    const std::string chain =
        R"({"reelWatchEndpoint":{"overlay":{"reelPlayerOverlayRenderer":{"reelPlayerHeaderSupportedRenderers":
        {"reelPlayerHeaderRenderer":{"timestampText":{"simpleText":"3 days ago"}}}}}}})";
    auto reel = testing::parse<ReelItemRenderer>(
        R"({"videoId":"r","thumbnail":{},"headline":"h","navigationEndpoint":)" + chain + "}");
    ASSERT_TRUE(reel);
    ASSERT_TRUE(reel->navigation_endpoint);
    // This endpoint has no overlay. Its failure is swallowed: the reel decodes and simply has no
    // endpoint.
    auto broken = testing::parse<ReelItemRenderer>(
        R"({"videoId":"r","thumbnail":{},"headline":"h","navigationEndpoint":{"reelWatchEndpoint":{"videoId":"r"}}})");
    ASSERT_TRUE(broken);
    EXPECT_FALSE(broken->navigation_endpoint);

    // The secondary text may be missing, as the next case shows, but the primary text may not.
    EXPECT_EQ(error_of<ShortsLockupViewModel>(
                  R"({"entityId":"e","thumbnail":{},"overlayMetadata":{"secondaryText":{"content":"x"}}})"),
              "missing field `primaryText`");
    auto shorts = testing::parse<ShortsLockupViewModel>(
        R"({"entityId":"e","thumbnail":{},"overlayMetadata":{"primaryText":{"content":"p"}}})");
    ASSERT_TRUE(shorts);
    EXPECT_FALSE(shorts->overlay_metadata.secondary_text);

    // The tail of a lockup, including the closing brace of the whole object. It follows contentId
    // and an optional contentType, whose fragments bring their own comma.
    const std::string rest = R"("contentImage":{"thumbnailViewModel":{"image":{},"overlays":[]}},
        "metadata":{"lockupMetadataViewModel":{"title":{"content":"t"},"metadata":{"contentMetadataViewModel":{"metadataRows":[]}}}}})";
    struct Case {
        const char* type;
        LockupContentType expected;
    };
    // The type may be a bare string or the key of an object. Podcasts count as playlists, and a
    // number or a missing type gives Unknown instead of an error.
    const Case cases[] = {
        {R"("contentType":"LOCKUP_CONTENT_TYPE_VIDEO",)", LockupContentType::Video},
        {R"("contentType":{"LOCKUP_CONTENT_TYPE_PLAYLIST":{}},)", LockupContentType::Playlist},
        {R"("contentType":"LOCKUP_CONTENT_TYPE_PODCAST",)", LockupContentType::Playlist},
        {R"("contentType":3,)", LockupContentType::Unknown},
        {"", LockupContentType::Unknown},
    };
    for (const Case& c : cases) {
        auto lockup = testing::parse<LockupViewModel>(std::string(R"({"contentId":"c",)") + c.type + rest);
        ASSERT_TRUE(lockup) << c.type;
        EXPECT_EQ(lockup->content_type, c.expected) << c.type;
    }
    // An empty metadata object is not swallowed: the lockup fails with the name of the inner
    // field.
    EXPECT_EQ(
        error_of<LockupViewModel>(
            R"({"contentId":"c","contentImage":{"thumbnailViewModel":{"image":{},"overlays":[]}},"metadata":{}})"),
        "missing field `lockupMetadataViewModel`");
}

} // namespace
} // namespace skelda::response
