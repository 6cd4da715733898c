// The worker with its real services: the yt-dlp backend over the fake tool, the enrichment
// services and Invidious on loopback.
#include "api/fetch_worker.hpp"
#include "api/tests/worker_run.hpp"

#include <fake_ytdlp/fake_ytdlp.hpp>
#include <loopback/server.hpp>
#include <test_support/scoped_env.hpp>

#include <gtest/gtest.h>

namespace ambro::api {
namespace {

// The tool runs but names no URL, so the stream has to come from the Invidious instance on
// loopback.
TEST(FetchServices, YtDlpWithoutDirectUrlFallsBackToInvidious)
{
    loopback::Server server;
    ASSERT_TRUE(server.ok()) << server.error();
    server.route("/latest_version", loopback::Reply::text(206, "media bytes"));
    // Supplies the one instance this test uses, since the endpoint list is emptied below.
    test_support::ScopedEnv instances("KESTO_AMBRO_INVIDIOUS", server.origin());
    fake_ytdlp::FakeYtDlp ytdlp;
    // The first tab-separated field, where a URL would stand, is the quoted text NA.
    ytdlp.reply("\"NA\"\t0\t0\n");

    ServiceEndpoints endpoints;
    endpoints.web_origin = server.origin();
    endpoints.music_origin = endpoints.mobile_origin = endpoints.innertube_api_origin = server.origin();
    endpoints.invidious_instances.clear(); // never a public instance from a test
    auto events = serve(default_fetch_services(endpoints, ytdlp.program()), {fetch_request::ResolveStream{"abc"}});

    ASSERT_FALSE(events.empty());
    EXPECT_EQ(std::get<fetch_event::Note>(events[0]).text, "live backend ready: yt-dlp 2023.03.04");
    const auto* stream = find_event<fetch_event::Stream>(events);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->url, server.origin() + "/latest_version?id=abc&itag=22&local=true");
    EXPECT_EQ(stream->label, "720p");
    EXPECT_TRUE(stream->has_audio);
    // Two runs of the tool are expected. The last argument of the second is the watch page on the
    // loopback origin, which shows that the configured endpoint is used instead of the public
    // site.
    ASSERT_EQ(ytdlp.calls().size(), 2u);
    EXPECT_EQ(ytdlp.calls()[1].back(), server.origin() + "/watch?v=abc");
}

TEST(FetchServices, TheServiceAnswersWithAnyReplyButNotWithoutOne)
{
    loopback::Server server;
    ASSERT_TRUE(server.ok()) << server.error();
    std::string closed_origin;
    {
        // The inner server gives its port up at the end of this block, which leaves an origin
        // where nothing listens.
        loopback::Server gone;
        ASSERT_TRUE(gone.ok()) << gone.error();
        closed_origin = gone.origin();
    }
    auto answers = default_fetch_services().service_answers;
    ASSERT_TRUE(answers);
    server.route("/", loopback::Reply::text(503, "down for maintenance"));
    EXPECT_TRUE(answers(server.origin())) << "an error page is an answer";
    // Shows that the answer came from a request that reached the server.
    EXPECT_EQ(server.count("/"), 1u);
    server.route("/", loopback::Reply{200, "", {}, "", loopback::CloseBeforeReply{}});
    EXPECT_FALSE(answers(server.origin())) << "a connection closed before any reply";
    EXPECT_FALSE(answers(closed_origin)) << "a closed port";
}

// With the tool missing and no factory for the live backend, start-up must still finish: two
// notes, then the offline status.
TEST(FetchServices, MissingToolAndNoLiveBackendRunOffline)
{
    fake_ytdlp::FakeYtDlp ytdlp;
    // Adding a suffix to the path of the fake tool names a program that does not exist.
    auto services = default_fetch_services({}, ytdlp.program() + "-missing");
    services.live_backend = nullptr;
    auto events = serve(std::move(services), {});
    ASSERT_EQ(events.size(), 3u);
    EXPECT_TRUE(std::get<fetch_event::Note>(events[0]).text.starts_with("yt-dlp unavailable (yt-dlp not runnable: "));
    EXPECT_EQ(std::get<fetch_event::Status>(events[2]), (fetch_event::Status{"offline", false}));
}

// The real factory builds the metadata-only backend here. The status stays "connecting…" and not
// live, because no request has been answered yet.
TEST(FetchServices, MissingToolFallsBackToTheMetadataOnlyLiveBackend)
{
    loopback::Server server;
    ASSERT_TRUE(server.ok()) << server.error();
    fake_ytdlp::FakeYtDlp ytdlp;
    ServiceEndpoints endpoints;
    endpoints.web_origin = endpoints.music_origin = endpoints.mobile_origin = endpoints.innertube_api_origin =
        server.origin();
    // Emptied so that no public instance can be contacted.
    endpoints.invidious_instances.clear();
    auto events = serve(default_fetch_services(endpoints, ytdlp.program() + "-missing"), {});
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(std::get<fetch_event::Note>(events[1]).text,
              "live backend ready (fallback): no_botguard (metadata only)");
    EXPECT_EQ(std::get<fetch_event::Status>(events[2]), (fetch_event::Status{"connecting…", false}));
}

} // namespace
} // namespace ambro::api
