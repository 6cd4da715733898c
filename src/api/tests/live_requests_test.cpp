// The worker on the InnerTube backend alone (no yt-dlp), every origin on one loopback server that
// counts what it is asked: search, a watch page with comments, a channel and a playlist.
#include "api/fetch_worker.hpp"
#include "api/tests/worker_run.hpp"

#include <fake_ytdlp/fake_ytdlp.hpp>
#include <loopback/server.hpp>
#include <test_support/files.hpp>
#include <test_support/scoped_env.hpp>

#include <gtest/gtest.h>

#include <filesystem>

namespace ambro::api {
namespace {

using loopback::RecordedRequest;
using loopback::Reply;

std::string fixture(std::string_view name)
{
    return test_support::read_file(std::filesystem::path(AMBRO_SOURCE_DIR) / "skelda/tests/fixtures" / name);
}

bool asks_continuation(const RecordedRequest& r) { return r.body.find("\"continuation\":") != std::string::npos; }

TEST(LiveRequests, OneRequestPerNeedAndNoneLeavesLoopback)
{
    loopback::Server service;
    ASSERT_TRUE(service.ok()) << service.error();
    // Any transfer to another host goes to this proxy instead of the network, and is recorded.
    loopback::Server elsewhere;
    ASSERT_TRUE(elsewhere.ok()) << elsewhere.error();
    test_support::ScopedEnv all_proxy("ALL_PROXY", elsewhere.origin());
    test_support::ScopedEnv https_proxy("HTTPS_PROXY", elsewhere.origin());
    test_support::ScopedEnv http_proxy("http_proxy", elsewhere.origin());
    test_support::ScopedEnv no_proxy("NO_PROXY", "127.0.0.1,localhost");
    test_support::ScopedEnv no_instances("KESTO_AMBRO_INVIDIOUS", std::nullopt);

    const std::string sw = R"(var x={"INNERTUBE_CONTEXT_CLIENT_VERSION":"2.20250101.01.00"};)";
    service.route("/sw.js", Reply::text(200, sw));
    service.route("/music/sw.js", Reply::text(200, sw));
    // The music site's front page is gone: the calls go out without visitor data.
    service.route("/music", Reply::text(404, "gone"));
    service.route("/youtubei/v1/search", Reply::text(200, fixture("search_reply.json")));
    service.route("/youtubei/v1/next", [](const RecordedRequest& r) {
        return Reply::text(200, fixture(asks_continuation(r) ? "comments_page.json" : "watch_page.json"));
    });
    service.route("/youtubei/v1/browse", [](const RecordedRequest& r) {
        if (r.body.find("\"browseId\":\"VL") != std::string::npos)
            return Reply::text(200, fixture("playlist_page.json"));
        return Reply::text(200, fixture("channel_page.json"));
    });

    ServiceEndpoints endpoints;
    for (std::string* origin :
         {&endpoints.web_origin, &endpoints.innertube_api_origin, &endpoints.image_origin, &endpoints.short_link_origin,
          &endpoints.sponsorblock_origin, &endpoints.dearrow_thumbnail_origin, &endpoints.return_dislike_origin})
        *origin = service.origin();
    endpoints.music_origin = service.url("/music");
    endpoints.mobile_origin = service.origin();
    endpoints.invidious_instances.clear();
    fake_ytdlp::FakeYtDlp ytdlp;
    auto events = serve(default_fetch_services(endpoints, ytdlp.program() + "-missing"),
                        {fetch_request::Search{"borrow"}, fetch_request::OpenVideo{"vid00000001"},
                         fetch_request::Channel{"UCferris000000000000000"}, fetch_request::Playlist{"PLrust"}});

    const auto* results = find_event<fetch_event::SearchResults>(events);
    ASSERT_TRUE(results);
    EXPECT_FALSE(results->videos.empty());
    const auto* details = find_event<fetch_event::VideoDetails>(events);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->video.comment_count, 312u);
    ASSERT_TRUE(find_event<fetch_event::Comments>(events));
    ASSERT_TRUE(find_event<fetch_event::ChannelPage>(events));
    ASSERT_TRUE(find_event<fetch_event::Playlist>(events));

    std::size_t searches = 0, watch_pages = 0, comment_pages = 0, browses = 0, others = 0;
    for (const auto& r : service.requests()) {
        if (r.path == "/youtubei/v1/search") {
            ++searches;
        } else if (r.path == "/youtubei/v1/next") {
            ++(asks_continuation(r) ? comment_pages : watch_pages);
        } else if (r.path == "/youtubei/v1/browse") {
            ++browses;
        } else if (!r.path.ends_with("sw.js") && r.path != "/music") {
            ++others;
            ADD_FAILURE() << "unexpected request " << r.method << " " << r.path;
        }
    }
    EXPECT_EQ(searches, 1u);
    EXPECT_EQ(watch_pages, 1u);
    EXPECT_EQ(comment_pages, 1u);
    EXPECT_EQ(browses, 2u) << "the channel page and the playlist; none for avatars";
    EXPECT_EQ(others, 0u);
    for (const auto& r : elsewhere.requests()) ADD_FAILURE() << "left loopback: " << r.method << " " << r.target;
    EXPECT_TRUE(elsewhere.requests().empty());

    // The first call went out without visitor data; the reply's filled the pool for the rest.
    std::vector<RecordedRequest> calls;
    for (const auto& r : service.requests())
        if (r.path.starts_with("/youtubei/")) calls.push_back(r);
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].body.find("\"visitorData\""), std::string::npos) << calls[0].body;
    EXPECT_NE(calls[1].body.find("\"visitorData\":\"CgtWaXNpdG9yMTIz\""), std::string::npos) << calls[1].body;
}

} // namespace
} // namespace ambro::api
