// Facts the service's replies hold in their current shapes, read through the client into its
// records: one small reply per shape, cut down from what the service sends.

#include "harness.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace skelda {
namespace {

using loopback::Reply;
using testing::Harness;

// The argument is the inside of the section's array, with its elements already joined by commas.
std::string search_page(const std::string& items)
{
    return R"({"responseContext":{},"contents":{"twoColumnSearchResultsRenderer":{"primaryContents":{"sectionListRenderer":{"contents":[{"itemSectionRenderer":{"contents":[)" +
           items + "]}}]}}}}}";
}

// Both arguments are array contents, so an empty string gives an empty list. The engagement panels
// are empty too, which leaves a comment count or token nowhere to come from but the results a row
// passes in.
std::string watch_page(const std::string& results, const std::string& related)
{
    return R"({"responseContext":{},"engagementPanels":[],"contents":{"twoColumnWatchNextResults":{"results":{"results":{"contents":[)" +
           results + R"(]}},"secondaryResults":{"secondaryResults":{"results":[)" + related + "]}}}}}";
}

// Has a title and a view count but no like button, for rows whose subject lies elsewhere on the
// page.
const std::string primary_info =
    R"({"videoPrimaryInfoRenderer":{"title":{"runs":[{"text":"Together"}]},"viewCount":{"videoViewCountRenderer":{"viewCount":{"simpleText":"1,024 views"}}},
        "videoActions":{"menuRenderer":{"topLevelButtons":[]}}}})";

// The argument is the object under videoOwnerRenderer, braces included. It is the one part that
// varies, so a row can swap the owner's shape and keep the rest of the page the same.
std::string secondary_info(const std::string& owner)
{
    return R"({"videoSecondaryInfoRenderer":{"owner":{"videoOwnerRenderer":)" + owner +
           R"(},"attributedDescription":{"content":"About"},"metadataRowContainer":{"metadataRowContainerRenderer":{"rows":[]}}}})";
}

// The usual owner shape: the name is a text run and the channel id hangs on that run's link. The
// thumbnail list is present but empty.
const std::string plain_owner =
    R"({"title":{"runs":[{"text":"Ferris Talks","navigationEndpoint":{"browseEndpoint":{"browseId":"UCferris000000000000000"}}}]},"thumbnail":{"thumbnails":[]}})";

// The header is passed with its renderer name, because that name is what the header rows vary. The
// channel's title and id also stand in the metadata block, so they do not depend on the header's
// shape.
std::string channel_page(const std::string& header, const std::string& uploads)
{
    return R"({"responseContext":{},"header":)" + header +
           R"(,"contents":{"twoColumnBrowseResultsRenderer":{"tabs":[{"tabRenderer":{"title":"Videos","selected":true,
             "content":{"richGridRenderer":{"contents":[)" +
           uploads + R"(]}}}}]}},
           "metadata":{"channelMetadataRenderer":{"title":"Ferris Talks","externalId":"UCferris000000000000000","description":"Slowly"}}})";
}

// Names no channel at all, as on a channel's own page, so whatever owner a record shows must have
// come from the page around it. The length text 12:01 is 12 × 60 + 1 = 721 seconds.
const std::string upload =
    R"({"richItemRenderer":{"content":{"videoRenderer":{"videoId":"vid00000003","thumbnail":{"thumbnails":[]},
        "title":{"runs":[{"text":"Traits in depth"}]},"lengthText":{"simpleText":"12:01"}}}}})";

// A lockup has no named fields for channel, views or age; these are told apart by their place in
// the metadata rows. The length sits in a badge among the overlays, beside a hover overlay that
// has no badge and must be passed over.
const std::string related_lockup =
    R"({"lockupViewModel":{"contentId":"vid00000007","contentType":"LOCKUP_CONTENT_TYPE_VIDEO",
    "contentImage":{"thumbnailViewModel":{"image":{"sources":[{"url":"https://i.example.test/vi/vid00000007/hq.jpg","width":168,"height":94}]},
      "overlays":[{"thumbnailOverlayBadgeViewModel":{"thumbnailBadges":[{"thumbnailBadgeViewModel":{"text":"11:40","badgeStyle":"THUMBNAIL_OVERLAY_BADGE_STYLE_DEFAULT"}}],"position":"THUMBNAIL_OVERLAY_BADGE_POSITION_BOTTOM_END"}},
                  {"thumbnailHoverOverlayToggleActionsViewModel":{"buttons":[]}}]}},
    "metadata":{"lockupMetadataViewModel":{"title":{"content":"Lifetimes, again"},
      "metadata":{"contentMetadataViewModel":{"metadataRows":[
        {"metadataParts":[{"text":{"content":"Borrow Checker Weekly"}}]},
        {"metadataParts":[{"text":{"content":"48K views"}},{"text":{"content":"2 years ago"}}]}],"delimiter":" • "}}}}}})";

// A row answers a single path, so its check should call an operation that posts there. The name is
// used as the trace and says which fact a failure breaks.
struct Case {
    const char* name;
    const char* path;
    std::string body;
    std::function<void(const SkeldaQuery&)> check;
};

TEST(ReplyFacts, ReachTheRecords)
{
    const Case cases[] = {
        {"channel uploads carry no owner: the page's channel owns them", "/web/youtubei/v1/browse",
         channel_page(
             R"({"c4TabbedHeaderRenderer":{"avatar":{"thumbnails":[{"url":"https://yt3.example.test/f=s88","width":88,"height":88}]}}})",
             upload + "," + upload),
         [](const SkeldaQuery& q) {
             auto page = q.channel_videos("UCferris000000000000000");
             ASSERT_TRUE(page) << page.error().text();
             // The same upload is listed twice under one id and both entries stay: the mapping
             // does not drop duplicates.
             ASSERT_EQ(page->content.items.size(), 2u);
             for (const auto& video : page->content.items) {
                 ASSERT_TRUE(video.channel);
                 EXPECT_EQ(video.channel->id, "UCferris000000000000000");
                 EXPECT_EQ(video.channel->name, "Ferris Talks");
                 // The entry has no avatar of its own; this one is the header's, copied to the
                 // channel of both videos.
                 ASSERT_EQ(video.channel->avatar.size(), 1u);
                 EXPECT_EQ(video.length, 721u);
             }
         }},
        {"the Gaming page's interactive header gives its box art as the avatar", "/web/youtubei/v1/browse",
         channel_page(R"({"interactiveTabbedHeaderRenderer":{"title":{"simpleText":"Gaming"},
             "boxArt":{"thumbnails":[{"url":"https://yt3.example.test/gaming=s88","width":88,"height":88}]},
             "banner":{"thumbnails":[]},"buttons":[]}})",
                      upload),
         [](const SkeldaQuery& q) {
             auto page = q.channel_videos("UCferris000000000000000");
             ASSERT_TRUE(page) << page.error().text();
             // This header has no avatar field. The single image is its boxArt entry, while its
             // empty banner list adds nothing.
             ASSERT_EQ(page->avatar.size(), 1u);
             EXPECT_EQ(page->avatar[0].url, "https://yt3.example.test/gaming=s88");
         }},
        {"the Live page's header keeps its counts without the usual avatar", "/web/youtubei/v1/browse",
         channel_page(R"({"pageHeaderRenderer":{"content":{"pageHeaderViewModel":{
             "title":{"dynamicTextViewModel":{"text":{"content":"Live"}}},
             "image":{"contentPreviewImageViewModel":{"image":{"sources":[]}}},
             "metadata":{"contentMetadataViewModel":{"metadataRows":[{"metadataParts":[{"text":{"content":"@live"}},{"text":{"content":"2.1M subscribers"}}]}]}}}}}})",
                      upload),
         [](const SkeldaQuery& q) {
             auto page = q.channel_videos("UCferris000000000000000");
             ASSERT_TRUE(page) << page.error().text();
             // Handle and subscriber count are two parts of the same metadata row, and both must
             // be read although the image next to them has no sources. 2.1M is 2.1 × 1,000,000 =
             // 2,100,000.
             EXPECT_EQ(page->handle, "@live");
             EXPECT_EQ(page->subscriber_count, 2'100'000u);
         }},
        {"related lockups name their channel in the first row and their length in the badge", "/web/youtubei/v1/next",
         watch_page(primary_info + "," + secondary_info(plain_owner), related_lockup),
         [](const SkeldaQuery& q) {
             auto details = q.video_details("vid00000001");
             ASSERT_TRUE(details) << details.error().text();
             ASSERT_EQ(details->recommended.items.size(), 1u);
             const auto& video = details->recommended.items[0];
             ASSERT_TRUE(video.channel);
             // The first metadata row has a single part, the channel's name. The lockup gives no
             // id for it, so the name is what can be checked here.
             EXPECT_EQ(video.channel->name, "Borrow Checker Weekly");
             // The badge text 11:40 is 11 × 60 + 40 = 700 seconds.
             EXPECT_EQ(video.length, 700u);
             EXPECT_EQ(video.view_count, 48'000u);
             // The age stays as the reply words it, while the views in the same row become a
             // number: 48K is 48,000.
             EXPECT_EQ(video.publish_date_txt, "2 years ago");
         }},
        {"a live stream's audience in the reply's words; a hidden like count is none", "/web/youtubei/v1/next",
         watch_page(R"({"videoPrimaryInfoRenderer":{"title":{"runs":[{"text":"Launch"}]},
             "viewCount":{"videoViewCountRenderer":{"viewCount":{"runs":[{"text":"10,226"},{"text":" watching now"}]},"isLive":true}},
             "videoActions":{"menuRenderer":{"topLevelButtons":[{"segmentedLikeDislikeButtonViewModel":{"likeButtonViewModel":{"likeButtonViewModel":{"toggleButtonViewModel":{"toggleButtonViewModel":{"defaultButtonViewModel":{"buttonViewModel":{"accessibilityText":"Like this video"}}}}}}}}]}}}},)" +
                        secondary_info(plain_owner),
                    ""),
         [](const SkeldaQuery& q) {
             auto details = q.video_details("vid00000001");
             ASSERT_TRUE(details) << details.error().text();
             EXPECT_TRUE(details->is_live);
             // The two runs are joined as they are. The space comes from the start of the second
             // run, so none may be added or trimmed between them.
             EXPECT_EQ(details->live_viewers_text, "10,226 watching now");
             // The button's text is "Like this video", with no digits in it. That has to come out
             // as no count, since a zero would claim that the video has no likes.
             EXPECT_EQ(details->like_count, std::nullopt);
         }},
        {"a collaboration's owner whose avatars carry no sizes", "/web/youtubei/v1/next",
         watch_page(primary_info + "," + secondary_info(R"({"attributedTitle":{"content":"Ann and Bo"},
             "avatarStack":{"avatarStackViewModel":{"avatars":[{"avatarViewModel":{"image":{"sources":[{"url":"https://yt3.ggpht.com/ann=s88"}]}}},
                                                             {"avatarViewModel":{"image":{"sources":[{"url":"https://yt3.ggpht.com/bo=s88"}]}}}]}},
             "navigationEndpoint":{"browseEndpoint":{"browseId":"UCann00000000000000000"}}})"),
                    ""),
         [](const SkeldaQuery& q) {
             auto details = q.video_details("vid00000001");
             ASSERT_TRUE(details) << details.error().text();
             EXPECT_EQ(details->channel.id, "UCann00000000000000000");
             // With two owners there is no plain title; the joint name is read from
             // attributedTitle, and the one id in the reply is the link on the owner as a whole.
             EXPECT_EQ(details->channel.name, "Ann and Bo");
             ASSERT_FALSE(details->channel.avatar.empty());
             // The first avatar in the stack stands for the channel. Its source has a url but no
             // width or height, and missing sizes must not make the image or the owner disappear.
             // The ASSERT above keeps this index from reading an empty list.
             EXPECT_EQ(details->channel.avatar[0].url, "https://yt3.ggpht.com/ann=s88");
         }},
        {"search keeps Shorts shelves, podcast lockups and the channel avatars of results", "/web/youtubei/v1/search",
         search_page(
             R"({"videoRenderer":{"videoId":"vid00000001","thumbnail":{"thumbnails":[]},"title":{"runs":[{"text":"One"}]},
             "ownerText":{"runs":[{"text":"Ferris Talks","navigationEndpoint":{"browseEndpoint":{"browseId":"UCferris000000000000000","canonicalBaseUrl":"/@ferristalks"}}}]},
             "shortBylineText":{"runs":[{"text":"Ferris Talks","navigationEndpoint":{"browseEndpoint":{"browseId":"UCferris000000000000000","canonicalBaseUrl":"/@ferristalks"}}}]},
             "channelThumbnailSupportedRenderers":{"channelThumbnailWithLinkRenderer":{"thumbnail":{"thumbnails":[{"url":"https://yt3.ggpht.com/ferris=s68","width":68,"height":68}]}}}}},
             {"gridShelfViewModel":{"header":{"sectionHeaderViewModel":{"headline":{"content":"Shorts"}}},"contents":[
               {"shortsLockupViewModel":{"entityId":"shorts-shelf-item-short000001","thumbnail":{"sources":[]},
                 "overlayMetadata":{"primaryText":{"content":"Quick one"},"secondaryText":{"content":"1.2M views"}}}},
               {"shortsLockupViewModel":{"entityId":"shorts-shelf-item-short000002","thumbnail":{"sources":[]},
                 "overlayMetadata":{"primaryText":{"content":"Quick two"}}}}]}},
             {"lockupViewModel":{"contentId":"PLpodcast01","contentType":"LOCKUP_CONTENT_TYPE_PODCAST",
               "contentImage":{"collectionThumbnailViewModel":{"primaryThumbnail":{"thumbnailViewModel":{"image":{"sources":[]},
                 "overlays":[{"thumbnailOverlayBadgeViewModel":{"thumbnailBadges":[{"thumbnailBadgeViewModel":{"text":"42 episodes"}}]}}]}}}},
               "metadata":{"lockupMetadataViewModel":{"title":{"content":"The Borrow Show"},"metadata":{"contentMetadataViewModel":{"metadataRows":[
                 {"metadataParts":[{"text":{"content":"Ferris Talks","commandRuns":[{"startIndex":0,"length":12,"onTap":{"innertubeCommand":{"browseEndpoint":{"browseId":"UCferris000000000000000"}}}}]}}]}]}}}}}})"),
         [](const SkeldaQuery& q) {
             auto found = q.search("borrow");
             ASSERT_TRUE(found) << found.error().text();
             // Three elements give four items: the video, the two Shorts inside the shelf, and the
             // podcast. The shelf and its headline leave no item behind.
             ASSERT_EQ(found->items.items.size(), 4u);
             const auto& first = std::get<model::VideoItem>(found->items.items[0].value);
             ASSERT_TRUE(first.channel);
             ASSERT_EQ(first.channel->avatar.size(), 1u);
             // The result's channel thumbnail sits apart from the owner text that names the
             // channel, so the two have to be brought together in one record.
             EXPECT_EQ(first.channel->avatar[0].url, "https://yt3.ggpht.com/ferris=s68");
             const auto& short_one = std::get<model::VideoItem>(found->items.items[1].value);
             // The entry has no plain video id. It is the end of the entityId:
             // shorts-shelf-item-short000001 gives short000001.
             EXPECT_EQ(short_one.id, "short000001");
             EXPECT_TRUE(short_one.is_short);
             // This Short has no secondary text and thus no view count, and it is still kept.
             EXPECT_EQ(std::get<model::VideoItem>(found->items.items[2].value).id, "short000002");
             const auto& podcast = std::get<model::PlaylistItem>(found->items.items[3].value);
             EXPECT_EQ(podcast.id, "PLpodcast01");
             EXPECT_EQ(podcast.name, "The Borrow Show");
             // A podcast is mapped as a playlist, and its badge "42 episodes" supplies the number
             // of videos.
             EXPECT_EQ(podcast.video_count, 42u);
             ASSERT_TRUE(podcast.channel);
             // The id comes from the tap command attached to the channel's name in the metadata
             // row, since the lockup's own contentId is that of the podcast.
             EXPECT_EQ(podcast.channel->id, "UCferris000000000000000");
         }},
        {"playlist entries keep a channel named without a link; an entry naming none has none",
         "/web/youtubei/v1/browse",
         R"({"responseContext":{},"header":{"playlistHeaderRenderer":{"playlistId":"PLmix","title":{"simpleText":"Mixed"},"numVideosText":{"simpleText":"3 videos"}}},
             "contents":{"twoColumnBrowseResultsRenderer":{"tabs":[{"tabRenderer":{"selected":true,"content":{"sectionListRenderer":{"contents":[
               {"itemSectionRenderer":{"contents":[{"playlistVideoListRenderer":{"contents":[
                 {"playlistVideoRenderer":{"videoId":"vid0000000a","thumbnail":{"thumbnails":[]},"title":{"runs":[{"text":"Unlinked"}]},
                   "shortBylineText":{"runs":[{"text":"Borrow Checker Weekly"}]},"lengthSeconds":"61"}},
                 {"playlistVideoRenderer":{"videoId":"vid0000000b","thumbnail":{"thumbnails":[]},"title":{"runs":[{"text":"Linked"}]},
                   "shortBylineText":{"runs":[{"text":"Ferris Talks","navigationEndpoint":{"browseEndpoint":{"browseId":"UCferris000000000000000","canonicalBaseUrl":"/@ferristalks"}}}]}}},
                 {"playlistVideoRenderer":{"videoId":"vid0000000c","thumbnail":{"thumbnails":[]},"title":{"runs":[{"text":"Nameless"}]}}}]}}]}}]}}}}]}}})",
         [](const SkeldaQuery& q) {
             auto playlist = q.playlist("PLmix");
             ASSERT_TRUE(playlist) << playlist.error().text();
             const auto& videos = playlist->videos.items;
             ASSERT_EQ(videos.size(), 3u);
             ASSERT_TRUE(videos[0].channel);
             EXPECT_EQ(videos[0].channel->name, "Borrow Checker Weekly");
             // A byline without a link still gives a channel, with an empty id. Code that follows
             // the id has to check for that; the presence of a channel does not promise one.
             EXPECT_EQ(videos[0].channel->id, "");
             ASSERT_TRUE(videos[1].channel);
             EXPECT_EQ(videos[1].channel->name, "Ferris Talks");
             EXPECT_EQ(videos[1].channel->id, "UCferris000000000000000");
             // The third entry has no byline at all. That is no channel, which is kept distinct
             // from the first entry's channel with a name and no id.
             EXPECT_EQ(videos[2].channel, std::nullopt);
         }},
        {"a watch page whose comments are turned off says so instead of counting none", "/web/youtubei/v1/next",
         watch_page(
             primary_info + "," + secondary_info(plain_owner) + "," +
                 R"({"itemSectionRenderer":{"contents":[{"messageRenderer":{"text":{"runs":[{"text":"Comments are turned off. "},
             {"text":"Learn more","navigationEndpoint":{"commandMetadata":{"webCommandMetadata":{"url":"https://support.example.test/answer/9706180","webPageType":"WEB_PAGE_TYPE_UNKNOWN","rootVe":83769}},
              "urlEndpoint":{"url":"https://support.example.test/answer/9706180"}}}]},"trackingParams":"CAoQ"}}],
             "trackingParams":"CAkQ","sectionIdentifier":"comment-item-section"}})",
             related_lockup),
         [](const SkeldaQuery& q) {
             auto details = q.video_details("vid00000001");
             ASSERT_TRUE(details) << details.error().text();
             // The message has two runs. The linked "Learn more" is left out, and so is the space
             // that ended the first run.
             EXPECT_EQ(details->comments_turned_off, "Comments are turned off.");
             EXPECT_EQ(details->top_comments.ctoken, std::nullopt);
             // No count is not the same as zero here: the page says that comments are off, which a
             // zero would hide from the caller.
             EXPECT_EQ(details->top_comments.count, std::nullopt);
         }},
        {"open comments carry no turned-off note", "/web/youtubei/v1/next",
         watch_page(
             primary_info + "," + secondary_info(plain_owner) + "," +
                 R"({"itemSectionRenderer":{"contents":[{"continuationItemRenderer":{"trigger":"CONTINUATION_TRIGGER_ON_ITEM_SHOWN",
             "continuationEndpoint":{"continuationCommand":{"token":"Eg0SC3ZpZDAwMDAwMDAx","request":"CONTINUATION_REQUEST_TYPE_WATCH_NEXT"}}}}],
             "sectionIdentifier":"comment-item-section"}})",
             related_lockup),
         [](const SkeldaQuery& q) {
             auto details = q.video_details("vid00000001");
             ASSERT_TRUE(details) << details.error().text();
             EXPECT_EQ(details->comments_turned_off, std::nullopt);
             // The section has the same identifier as in the row before but holds a continuation
             // instead of a message. Its token is what a caller passes on to load the comments.
             EXPECT_EQ(details->top_comments.ctoken, "Eg0SC3ZpZDAwMDAwMDAx");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness for a row keeps its route away from the others, many of which use the same
        // path with a different body.
        Harness h(0);
        h.server.route(c.path, Reply::text(200, c.body));
        // The client is a temporary that lives until the end of this statement, which covers the
        // whole check.
        c.check(h.build().query());
    }
}

// Keeps a copy of what the client reports, in order of arrival, so a test can look at it after the
// call has returned.
struct SeenReports final : ReportSink {
    void report(const RequestReport& report) override { seen.push_back(report); }
    std::vector<RequestReport> seen;
};

// The id is used for the author as well, so ann writes as @ann. Both arguments go into the JSON
// without escaping and must hold no quotes.
std::string comment_thread(const std::string& id, const std::string& text)
{
    return R"({"commentThreadRenderer":{"comment":{"commentRenderer":{"authorText":{"simpleText":"@)" + id +
           R"("},"contentText":{"runs":[{"text":")" + text +
           R"("}]},"publishedTimeText":{"runs":[{"text":"3 hours ago"}]},"commentId":")" + id +
           R"(","authorIsChannelOwner":false,"voteCount":{"simpleText":"12"},"actionButtons":{"commentActionButtonsRenderer":{}}}},
             "renderingPriority":"RENDERING_PRIORITY_UNKNOWN"}})";
}

// A note the service sets among the comments is no fault: it keeps its place among the comments
// around it, marked as a note, and nothing is reported; a shape nobody knows still is.
TEST(ReplyFacts, NotesAmongCommentsKeepTheirPlace)
{
    Harness h(0);
    const std::string note =
        R"({"messageRenderer":{"text":{"runs":[{"text":"Some comments may be held for review."}]},"trackingParams":"CAwQ"}})";
    // The order is the point of this page: comment, note, comment, unknown entry, comment,
    // continuation. The header gives the total twice, as the exact 21,051 and as the rounded 21K.
    const std::string page =
        R"({"responseContext":{},"onResponseReceivedEndpoints":[{"reloadContinuationItemsCommand":{"targetId":"comments-section","continuationItems":[
        {"commentsHeaderRenderer":{"countText":{"runs":[{"text":"21,051"},{"text":" Comments"}]},"commentsCount":{"simpleText":"21K"},"showSeparator":true}},)" +
        comment_thread("ann", "First") + "," + note + "," + comment_thread("bo", "Second") + R"(,
        {"someFutureRenderer":{"x":1}},)" +
        comment_thread("cy", "Third") + R"(,
        {"continuationItemRenderer":{"trigger":"CONTINUATION_TRIGGER_ON_ITEM_SHOWN","continuationEndpoint":{"continuationCommand":{"token":"page-2","request":"CONTINUATION_REQUEST_TYPE_WATCH_NEXT"}}}}]}}]})";
    h.server.route("/web/youtubei/v1/next", Reply::text(200, page));
    // The test keeps its own share of the sink, so it can read the reports while the client holds
    // the other.
    auto reports = std::make_shared<SeenReports>();
    SkeldaBuilder builder;
    // The client is put together by hand because a reporter has to be attached. Settings and
    // runtime still come from the harness, which is what points it at the loopback server.
    builder.settings(h.settings).no_botguard().runtime(h.runtime).reporter(reports);
    auto client = *builder.build();

    auto comments = client.query().video_comments("page-1", std::nullopt);
    ASSERT_TRUE(comments) << comments.error().text();
    std::vector<std::string> ids;
    // A note is entered by its text and a comment by its id, so the one comparison below covers
    // the marking, the order and the absence of extra entries.
    for (const auto& comment : comments->items)
        ids.push_back(comment.note ? "note: " + model::to_plaintext_yt_host(comment.text, model::default_web_origin)
                                   : comment.id);
    // The unknown entry stood between bo and cy. It is skipped without leaving a gap, and the
    // comments after it are still read.
    EXPECT_EQ(ids, (std::vector<std::string>{"ann", "note: Some comments may be held for review.", "bo", "cy"}));
    // The exact figure is expected; reading the rounded 21K would give 21,000.
    EXPECT_EQ(comments->count, 21'051u);
    EXPECT_EQ(comments->ctoken, "page-2");
    // One report with one message, and that message names the unknown entry. A second message
    // would mean that the note, too, had been taken for a fault.
    ASSERT_EQ(reports->seen.size(), 1u);
    ASSERT_EQ(reports->seen[0].msgs.size(), 1u);
    EXPECT_NE(reports->seen[0].msgs[0].find("someFutureRenderer"), std::string::npos) << reports->seen[0].msgs[0];
}

} // namespace
} // namespace skelda
