/*
 * Drives the live backend against a fake video service on one loopback server and compares what it
 * returns with hand-built records. FakeService registers canned replies and builds a backend from
 * its endpoints; the backend's calls then arrive as requests to the search, next and browse paths,
 * where handlers can choose a reply by the request body. Replies come from inline JSON and from
 * fixture files. The server's request log shows how many fetches a call made, which the tests on
 * reply sharing and filters rely on.
 */
#include "backend/live/live_backend.hpp"

#include <loopback/server.hpp>
#include <test_support/files.hpp>

#include <gtest/gtest.h>

#include <filesystem>

namespace ambro::backend::live {
namespace {

using loopback::RecordedRequest;
using loopback::Reply;

std::string fixture(std::string_view name)
{
    return test_support::read_file(std::filesystem::path(AMBRO_SOURCE_DIR) / "skelda/tests/fixtures" / name);
}

// Wraps the items unparsed, so they must already be valid JSON objects separated by commas, with
// no comma after the last.
std::string search_page(const std::string& items)
{
    return R"({"responseContext":{},"contents":{"twoColumnSearchResultsRenderer":{"primaryContents":{"sectionListRenderer":{"contents":[{"itemSectionRenderer":{"contents":[)" +
           items + "]}}]}}}}}";
}

// Two videos (one without a channel), a channel and a playlist.
const std::string mixed_search = search_page(R"(
  {"videoRenderer":{"videoId":"vidA0000001","title":{"simpleText":"First"},"thumbnail":{"thumbnails":[{"url":"https://own.example.test/a.jpg","width":999,"height":999}]},
    "shortBylineText":{"runs":[{"text":"Chan A","navigationEndpoint":{"browseEndpoint":{"browseId":"UCchanA"}}}]},
    "channelThumbnailSupportedRenderers":{"channelThumbnailWithLinkRenderer":{"thumbnail":{"thumbnails":[
      {"url":"//yt3.example.test/a-first","width":68,"height":68},{"url":"//yt3.example.test/a-later","width":34,"height":136}]}}},
    "viewCountText":{"simpleText":"1,234 views"},"publishedTimeText":{"simpleText":"3 days ago"},"lengthText":{"simpleText":"4:05"},
    "descriptionSnippet":{"runs":[{"text":"Short text"}]}}},
  {"channelRenderer":{"channelId":"UCchanC","title":{"simpleText":"Chan C"},"thumbnail":{"thumbnails":[{"url":"//yt3.example.test/c=s88","width":88,"height":88}]},
    "descriptionSnippet":{"runs":[{"text":"About C"}]},"subscriberCountText":{"simpleText":"98.7K subscribers"},
    "ownerBadges":[{"metadataBadgeRenderer":{"style":"BADGE_STYLE_TYPE_VERIFIED"}}]}},
  {"videoRenderer":{"videoId":"vidB0000002","title":{"simpleText":"Second"},"thumbnail":{"thumbnails":[]}}},
  {"playlistRenderer":{"playlistId":"PLp","title":{"simpleText":"Plist"},"thumbnails":[{"thumbnails":[{"url":"https://i.example.test/p.jpg","width":480,"height":270}]}],
    "videoCount":"12","shortBylineText":{"runs":[{"text":"Chan A","navigationEndpoint":{"browseEndpoint":{"browseId":"UCchanA"}}}]}}}
)");

// The number goes into both the author and the comment id: 7 gives "user 7" and "c7". The author
// thus shows which position a comment had in the page.
std::string comment_thread(int n)
{
    return R"({"commentThreadRenderer":{"comment":{"commentRenderer":{"authorText":{"simpleText":"user )" +
           std::to_string(n) +
           R"("},"contentText":{"simpleText":"c"},"publishedTimeText":{"simpleText":"now"},"commentId":"c)" +
           std::to_string(n) +
           R"(","authorIsChannelOwner":false,"actionButtons":{"commentActionButtonsRenderer":{}}}}}})";
}

std::string comments_page(int count)
{
    std::string items;
    // A comma goes before each item except the first, so a count of 0 still gives a valid empty
    // list.
    for (int n = 0; n < count; ++n) items += (n ? "," : "") + comment_thread(n);
    return R"({"responseContext":{},"onResponseReceivedEndpoints":[{"appendContinuationItemsAction":{"continuationItems":[)" +
           items + "]}}]}";
}

// The service's hosts on one loopback server, each under its own path.
struct FakeService {
    // Sets up the routes that hold for all tests using the service: a sw.js with a client version
    // under each of the three prefixes, and a /music page that sets a visitor cookie. The
    // endpoints are taken from the running server, apart from the image origin, which the tests
    // compare as text in expected URLs.
    FakeService()
    {
        const std::string sw = R"(var x={"INNERTUBE_CONTEXT_CLIENT_VERSION":"2.20250101.01.00"};)";
        for (const char* prefix : {"/web", "/music", "/mobile"})
            server.route(std::string(prefix) + "/sw.js", Reply::text(200, sw));
        server.route("/music", Reply{200, "", {{"Set-Cookie", "__Secure-YEC=VisitorA; Path=/"}}, "", {}});
        endpoints.web_origin = server.url("/web");
        endpoints.music_origin = server.url("/music");
        endpoints.mobile_origin = server.url("/mobile");
        endpoints.innertube_api_origin = server.url("/api");
        endpoints.image_origin = "https://img.example.test";
    }

    // Registers the three API paths with their usual replies. The argument is the body for comment
    // continuations; a test that needs another number of comments passes its own page.
    void serve_fixtures(std::string comments = fixture("comments_page.json"))
    {
        server.route("/web/youtubei/v1/search", Reply::text(200, mixed_search));
        // The handler keeps its own copy of the comments, because it runs after this function has
        // returned.
        server.route("/web/youtubei/v1/next", [comments](const RecordedRequest& r) {
            // The watch page and its comment pages share one path; a continuation key in the body
            // tells them apart.
            bool continuation = r.body.find("\"continuation\":") != std::string::npos;
            return Reply::text(200, continuation ? comments : fixture("watch_page.json"));
        });
        server.route("/web/youtubei/v1/browse", [](const RecordedRequest& r) {
            // The id in the body picks the page: FEtrending for trending, an id starting with VL
            // for a playlist, and anything else for a channel. A playlist such as PLrust thus has
            // to be sent with VL in front, or the channel fixture comes back.
            if (r.body.find("\"browseId\":\"FEtrending\"") != std::string::npos)
                return Reply::text(200, fixture("trending_reply.json"));
            if (r.body.find("\"browseId\":\"VL") != std::string::npos)
                return Reply::text(200, fixture("playlist_page.json"));
            return Reply::text(200, fixture("channel_page.json"));
        });
    }

    // A failed build is recorded here but does not stop the test, so callers assert the returned
    // pointer before using it. The service must outlive the backend, which sends its requests to
    // this server.
    std::unique_ptr<LiveBackend> build() const
    {
        auto built = build_metadata_only_backend(endpoints);
        EXPECT_TRUE(built) << built.error().text();
        return built ? std::move(*built) : nullptr;
    }

    loopback::Server server;
    ServiceEndpoints endpoints;
};

// The record that the first video of mixed_search has to map to. Texts turn into numbers: "1,234
// views" gives 1234 and "4:05" gives 4 * 60 + 5 = 245 seconds.
Video expected_first(const std::string& category = "Search")
{
    Video v;
    v.id = v.seed = "vidA0000001";
    v.title = "First";
    v.channel_id = v.channel_seed = "UCchanA";
    v.channel_name = "Chan A";
    // Both avatar sizes cover the same area, 68 * 68 = 34 * 136 = 4624, and on a tie the later
    // image is taken. The missing scheme becomes https.
    v.channel_avatar_url = "https://yt3.example.test/a-later";
    v.views = 1234;
    v.published = "3 days ago";
    v.duration = 245;
    v.description = "Short text";
    // Built from the image origin and the video id; the 999 by 999 thumbnail in the reply is not
    // used.
    v.thumbnail_url = "https://img.example.test/vi/vidA0000001/hqdefault.jpg";
    v.category = category;
    return v;
}

// The reply names no channel, views, date or length here, so those fields keep the defaults of
// Video.
Video expected_second()
{
    Video v;
    v.id = v.seed = "vidB0000002";
    v.title = "Second";
    v.thumbnail_url = "https://img.example.test/vi/vidB0000002/hqdefault.jpg";
    v.category = "Search";
    return v;
}

TEST(LiveBackend, BuildsMetadataOnly)
{
    NullBotguard none;
    EXPECT_EQ(none.name(), "null (metadata-only)");
    EXPECT_FALSE(none.token("anything"));
    EXPECT_FALSE(none.is_available());
    FakeService s;
    auto backend = s.build();
    ASSERT_TRUE(backend);
    EXPECT_EQ(backend->name(), "no_botguard (metadata only)");
    // Playlists and streams go through the worker's own road, never the interface.
    EXPECT_FALSE(backend->playlist("PLrust"));
    EXPECT_FALSE(backend->resolve_stream("vidA0000001"));
}

TEST(LiveBackend, SearchKeepsVideosAndSearchItemsSplitsByKind)
{
    FakeService s;
    s.serve_fixtures();
    auto backend = s.build();
    ASSERT_TRUE(backend);

    // The page also holds a channel and a playlist; search leaves both out and keeps the two
    // videos in page order.
    auto feed = backend->search("mixed");
    ASSERT_TRUE(feed) << feed.error().text();
    EXPECT_EQ(std::get<api::feed::Videos>(*feed).videos, (std::vector<Video>{expected_first(), expected_second()}));

    auto items = backend->search_items("mixed");
    ASSERT_TRUE(items) << items.error().text();
    EXPECT_EQ(items->videos, (std::vector<Video>{expected_first(), expected_second()}));
    Channel channel;
    // The reply has no handle for this channel, so its id fills that field as well.
    channel.id = channel.seed = channel.handle = "UCchanC";
    channel.name = "Chan C";
    channel.description = "About C";
    channel.avatar_url = "https://yt3.example.test/c=s88";
    // "98.7K subscribers" is read as 98.7 * 1000.
    channel.subscribers = 98'700;
    channel.verified = true;
    EXPECT_EQ(items->channels, std::vector<Channel>{channel});
    Playlist playlist;
    playlist.id = playlist.seed = "PLp";
    playlist.title = "Plist";
    playlist.channel_id = "UCchanA";
    playlist.channel_name = "Chan A";
    playlist.thumbnail_url = "https://i.example.test/p.jpg";
    playlist.video_count = 12;
    EXPECT_EQ(items->playlists, std::vector<Playlist>{playlist});
}

TEST(LiveBackend, PopularSearchSendsTheWeeklyMostViewedFilter)
{
    FakeService s;
    s.serve_fixtures();
    auto backend = s.build();
    ASSERT_TRUE(backend);
    auto feed = backend->popular_search("news");
    ASSERT_TRUE(feed) << feed.error().text();
    EXPECT_EQ(std::get<api::feed::Videos>(*feed).videos.size(), 2u);
    // The expected parameter comes from the library's own encoder, so the test fixes the choice of
    // views, week and video, not the encoded text.
    skelda::SearchFilter filter;
    filter.sort = skelda::SearchSort::Views;
    filter.date = skelda::SearchDate::Week;
    filter.item_type = skelda::SearchItemType::Video;
    // Counting the searches matters because the checks inside the loop would pass unnoticed if no
    // search had been sent.
    std::size_t searches = 0;
    for (const auto& r : s.server.requests()) {
        if (r.path != "/web/youtubei/v1/search") continue;
        ++searches;
        EXPECT_NE(r.body.find("\"query\":\"news\""), std::string::npos) << r.body;
        EXPECT_NE(r.body.find("\"params\":\"" + filter.encode() + "\""), std::string::npos) << r.body;
    }
    EXPECT_EQ(searches, 1u);
}

TEST(LiveBackend, TrendingAndRelated)
{
    FakeService s;
    s.serve_fixtures();
    auto backend = s.build();
    ASSERT_TRUE(backend);
    auto trending = backend->trending();
    ASSERT_TRUE(trending) << trending.error().text();
    const auto& videos = std::get<api::feed::Videos>(*trending).videos;
    ASSERT_GE(videos.size(), 3u);
    EXPECT_EQ(videos[0].id, "trend000001");
    EXPECT_EQ(videos[0].title, "Morning news");
    EXPECT_EQ(videos[0].views, 90'000u);
    EXPECT_EQ(videos[0].duration, 721u);
    EXPECT_EQ(videos[0].channel_name, "Daily Desk");
    // Trending entries carry the same category as search results.
    EXPECT_EQ(videos[0].category, "Search");
    EXPECT_EQ(videos[0].thumbnail_url, "https://img.example.test/vi/trend000001/hqdefault.jpg");

    auto related = backend->related("vid00000001");
    ASSERT_TRUE(related) << related.error().text();
    const auto& next = std::get<api::feed::Videos>(*related).videos;
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(next[0].id, "vid00000002");
}

TEST(LiveBackend, VideoWithComments)
{
    FakeService s;
    s.serve_fixtures();
    auto backend = s.build();
    ASSERT_TRUE(backend);
    auto feed = backend->video("vid00000001");
    ASSERT_TRUE(feed) << feed.error().text();
    const Video& v = std::get<api::feed::Video>(*feed).video;
    EXPECT_EQ(v.id, "vid00000001");
    EXPECT_EQ(v.seed, "vid00000001");
    EXPECT_EQ(v.title, "Borrowing, explained");
    EXPECT_EQ(v.channel_id, "UCferris000000000000000");
    EXPECT_EQ(v.channel_seed, "UCferris000000000000000");
    EXPECT_EQ(v.channel_name, "Ferris Talks");
    EXPECT_TRUE(v.channel_avatar_url.starts_with("https://")) << v.channel_avatar_url;
    EXPECT_EQ(v.views, 48'213u);
    EXPECT_EQ(v.likes, 1024u);
    // The mapped watch page leaves the length at 0, unlike search results, whose length text is
    // parsed.
    EXPECT_EQ(v.duration, 0u);
    EXPECT_FALSE(v.description.empty());
    EXPECT_EQ(v.thumbnail_url, "https://img.example.test/vi/vid00000001/hqdefault.jpg");
    EXPECT_EQ(v.category, "Video");
    EXPECT_FALSE(v.live);
    EXPECT_FALSE(v.dearrow_title);

    auto comments = backend->comments("vid00000001");
    ASSERT_TRUE(comments) << comments.error().text();
    ASSERT_EQ(comments->size(), 2u);
    // "@alice" is a single word, so its initials are just its first character.
    EXPECT_EQ((*comments)[0], (Comment{"@alice", "@", "Great talk", 1200, "2 days ago", true, true, 2}));
    // Her entity's author does not decode: the fallbacks apply.
    EXPECT_EQ((*comments)[1].author, "Unknown");
    EXPECT_EQ((*comments)[1].initials, "U");
    EXPECT_EQ((*comments)[1].likes, 7u);
    EXPECT_EQ((*comments)[1].time_ago, "3 hours ago (edited)");
    EXPECT_EQ((*comments)[1].replies, 1u);
    EXPECT_FALSE((*comments)[1].pinned);
}

// Counts requests whose path is exactly this one and whose body has, or lacks, a continuation key
// as asked. Watch pages and comment pages share the next path, so without the flag the two would
// be added up.
std::size_t requests_to(const loopback::Server& server, std::string_view path, bool continuation = false)
{
    std::size_t count = 0;
    for (const auto& r : server.requests()) {
        bool asks_continuation = r.body.find("\"continuation\":") != std::string::npos;
        if (r.path == path && asks_continuation == continuation) ++count;
    }
    return count;
}

// A watch page's details, related videos and comments share one `next`; a search's videos and
// its items by kind share one `search`.
TEST(LiveBackend, OneReplyPerPage)
{
    FakeService s;
    s.serve_fixtures();
    auto backend = s.build();
    ASSERT_TRUE(backend);
    // The first call fetches the watch page and the two after it reuse it. Only comments sends a
    // further request, the continuation, so the totals are one of each kind.
    ASSERT_TRUE(backend->related("vid00000001"));
    auto feed = backend->video("vid00000001");
    ASSERT_TRUE(feed);
    EXPECT_EQ(std::get<api::feed::Video>(*feed).video.comment_count, 312u) << "the reply's count, not the page's";
    ASSERT_TRUE(backend->comments("vid00000001"));
    EXPECT_EQ(requests_to(s.server, "/web/youtubei/v1/next"), 1u);
    EXPECT_EQ(requests_to(s.server, "/web/youtubei/v1/next", true), 1u);

    // The fake answers with the same fixture for this id too, so the extra request shows that
    // pages are kept per video id.
    ASSERT_TRUE(backend->video("vid00000002"));
    EXPECT_EQ(requests_to(s.server, "/web/youtubei/v1/next"), 2u) << "another video is another page";

    ASSERT_TRUE(backend->search("cats"));
    // Both calls for "cats" add up to one request; "dogs" is a new query and brings the count to
    // 2.
    ASSERT_TRUE(backend->search_items("cats"));
    EXPECT_EQ(requests_to(s.server, "/web/youtubei/v1/search"), 1u);
    ASSERT_TRUE(backend->search_items("dogs"));
    EXPECT_EQ(requests_to(s.server, "/web/youtubei/v1/search"), 2u);
}

TEST(LiveBackend, AtMostSixtyCommentsInOrder)
{
    FakeService s;
    // The page offers 100 comments, numbered 0 to 99. The first 60 are kept, so the last one is
    // "user 59".
    s.serve_fixtures(comments_page(100));
    auto backend = s.build();
    ASSERT_TRUE(backend);
    auto comments = backend->comments("vid00000001");
    ASSERT_TRUE(comments) << comments.error().text();
    ASSERT_EQ(comments->size(), max_comments);
    EXPECT_EQ(comments->front().author, "user 0");
    EXPECT_EQ(comments->front().initials, "U0");
    EXPECT_EQ(comments->back().author, "user 59");
}

TEST(LiveBackend, ChannelAndPlaylist)
{
    FakeService s;
    s.serve_fixtures();
    auto backend = s.build();
    ASSERT_TRUE(backend);
    auto feed = backend->channel("UCferris000000000000000");
    ASSERT_TRUE(feed) << feed.error().text();
    const auto& page = std::get<api::feed::Channel>(*feed);
    EXPECT_EQ(page.channel.id, "UCferris000000000000000");
    EXPECT_EQ(page.channel.seed, "UCferris000000000000000");
    EXPECT_EQ(page.channel.name, "Ferris Talks");
    // Here the page states a handle, so the id does not fill the field as it does for the search
    // result.
    EXPECT_EQ(page.channel.handle, "@ferristalks");
    EXPECT_EQ(page.channel.description, "Systems programming, slowly");
    EXPECT_EQ(page.channel.avatar_url, "https://yt3.example.test/ferris=s160");
    EXPECT_EQ(page.channel.banner_url, "");
    EXPECT_EQ(page.channel.subscribers, 98'700u);
    EXPECT_TRUE(page.channel.verified);
    ASSERT_EQ(page.uploads.size(), 1u);
    EXPECT_EQ(page.uploads[0].id, "vid00000003");

    // live_playlist is the call that fetches; the interface's playlist gives no result on this
    // backend.
    auto playlist = backend->live_playlist("PLrust");
    ASSERT_TRUE(playlist) << playlist.error().text();
    Playlist expected;
    expected.id = expected.seed = "PLrust";
    expected.title = "Rust from scratch";
    expected.channel_id = "UCferris000000000000000";
    expected.channel_name = "Ferris Talks";
    expected.thumbnail_url = "https://i.example.test/vi/vid00000004/hq.jpg";
    expected.video_ids = {"vid00000004", "vid00000005"};
    expected.video_count = 2;
    EXPECT_EQ(playlist->playlist, expected);
    ASSERT_EQ(playlist->videos.size(), 2u);
    EXPECT_EQ(playlist->videos[0].duration, 600u);
}

// An entry naming its channel without a link shows that name; a Shorts entry names none.
TEST(LiveBackend, PlaylistEntriesShowTheChannelTheyName)
{
    FakeService s;
    // The page has an owner with a link, one entry with a plain channel name and one Shorts entry
    // without any. That lets the checks below show that the owner's name and id are not copied
    // into the entries.
    s.server.route("/web/youtubei/v1/browse", Reply::text(200, R"({"responseContext":{},
      "header":{"playlistHeaderRenderer":{"playlistId":"PLmix","title":{"simpleText":"Mixed"},"numVideosText":{"simpleText":"2 videos"},
        "ownerText":{"runs":[{"text":"Ferris Talks","navigationEndpoint":{"browseEndpoint":{"browseId":"UCferris000000000000000"}}}]}}},
      "contents":{"twoColumnBrowseResultsRenderer":{"tabs":[{"tabRenderer":{"selected":true,"content":{"sectionListRenderer":{"contents":[
        {"itemSectionRenderer":{"contents":[{"playlistVideoListRenderer":{"contents":[
          {"playlistVideoRenderer":{"videoId":"vid0000000a","thumbnail":{"thumbnails":[]},"title":{"runs":[{"text":"Guest episode"}]},
            "shortBylineText":{"runs":[{"text":"Borrow Checker Weekly"}]},"lengthSeconds":"61"}},
          {"shortsLockupViewModel":{"entityId":"shorts-shelf-item-short000001","thumbnail":{"sources":[]},
            "overlayMetadata":{"primaryText":{"content":"Quick one"}}}}]}}]}}]}}}}]}}})"));
    auto backend = s.build();
    ASSERT_TRUE(backend);
    auto playlist = backend->live_playlist("PLmix");
    ASSERT_TRUE(playlist) << playlist.error().text();
    ASSERT_EQ(playlist->videos.size(), 2u);
    EXPECT_EQ(playlist->videos[0].channel_name, "Borrow Checker Weekly");
    // Without a link there is no id, and the name alone must not be turned into one.
    EXPECT_EQ(playlist->videos[0].channel_id, "");
    EXPECT_EQ(playlist->videos[0].channel_seed, "");
    // The entity id is "shorts-shelf-item-short000001"; the video id is what follows the prefix
    // "shorts-shelf-item-".
    EXPECT_EQ(playlist->videos[1].id, "short000001");
    EXPECT_EQ(playlist->videos[1].channel_name, "");
    EXPECT_EQ(playlist->videos[1].channel_id, "");
    EXPECT_EQ(playlist->playlist.channel_name, "Ferris Talks");
}

// Each operation names itself, and the comments and playlist ones what they were about.
TEST(LiveBackend, ErrorTexts)
{
    FakeService s;
    // All three API paths answer 404, so the operations in the table below have no page to map and
    // must return an error.
    s.server.route("/web/youtubei/v1/search", Reply::text(404, "gone"));
    s.server.route("/web/youtubei/v1/next", Reply::text(404, "gone"));
    s.server.route("/web/youtubei/v1/browse", Reply::text(404, "gone"));
    auto backend = s.build();
    ASSERT_TRUE(backend);
    // A success turns into "<ok>", which matches none of the prefixes, so a call that works by
    // mistake fails the check with a readable text.
    auto error_of = [](const auto& result) { return result ? std::string("<ok>") : result.error().text(); };
    const std::pair<std::string, std::string> cases[] = {
        {error_of(backend->search("q")), "search: "},
        {error_of(backend->search_items("q")), "search_items: "},
        {error_of(backend->popular_search("news")), "popular_search \"news\": "},
        {error_of(backend->video("vid00000001")), "video: "},
        {error_of(backend->related("vid00000001")), "related: "},
        {error_of(backend->comments("vid00000001")), "comments details vid00000001: "},
        {error_of(backend->channel("UCx")), "channel: "},
        {error_of(backend->trending()), "trending: "},
        {error_of(backend->live_playlist("PLx")), "playlist PLx: "},
    };
    for (const auto& [text, prefix] : cases) {
        // The text must be longer than its prefix, so that a cause follows the operation's name.
        EXPECT_TRUE(text.starts_with(prefix) && text.size() > prefix.size()) << text;
    }

    // The details arrive but the comment page does not. A new request asks for the page again.
    backend->begin_need();
    // Routing the path again replaces the 404 from above. The first page now arrives and only the
    // continuation fails.
    s.server.route("/web/youtubei/v1/next", [](const RecordedRequest& r) {
        bool continuation = r.body.find("\"continuation\":") != std::string::npos;
        return continuation ? Reply::text(404, "gone") : Reply::text(200, fixture("watch_page.json"));
    });
    auto page = backend->comments("vid00000001");
    ASSERT_FALSE(page);
    // "page" instead of "details" in the text says which of the two requests failed.
    EXPECT_TRUE(page.error().text().starts_with("comments page vid00000001: ")) << page.error().text();
}

} // namespace
} // namespace ambro::backend::live
