/*
 * Checks how a playable stream is found among Invidious instances and how the instance list is put
 * together. The fixture starts two loopback servers and lists them in order in the settings; a
 * test then routes /latest_version, calls resolve_via_invidious and looks at the chosen stream,
 * the recorded requests or both. Instances are tried in list order, itag 22 before 18, and the
 * first answer that brings bytes ends the search.
 */
#include "backend/proxy/invidious.hpp"

#include <loopback/server.hpp>
#include <test_support/scoped_env.hpp>

#include <gtest/gtest.h>

namespace ambro::backend::proxy {
namespace {

using namespace std::chrono_literals;
using loopback::Reply;

std::size_t itag_of(const loopback::RecordedRequest& request)
{
    return request.target.find("itag=22") != std::string::npos ? 22 : 18;
}

class Invidious : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(first.ok()) << first.error();
        ASSERT_TRUE(second.ok()) << second.error();
        // One origin ends in a slash and the other does not; the expected URLs have a single slash
        // before latest_version in both cases.
        settings.instances = {first.origin() + "/", second.origin()};
    }

    loopback::Server first;
    loopback::Server second;
    InvidiousSettings settings;
};

TEST(InvidiousInstances, EnvironmentAddsInstancesInFront)
{
    ServiceEndpoints endpoints;
    endpoints.invidious_instances = {"https://b1.test", "https://b2.test"};
    {
        // The commas give four pieces, two of them blank; blanks are dropped and the spaces around
        // the first are trimmed. Its trailing slash stays in the list and goes only when
        // invidious_stream_url builds the URL.
        test_support::ScopedEnv env("KESTO_AMBRO_INVIDIOUS", " http://one.test/ , ,http://two.test,");
        EXPECT_EQ(invidious_instances(endpoints), (std::vector<std::string>{"http://one.test/", "http://two.test",
                                                                            "https://b1.test", "https://b2.test"}));
    }
    test_support::ScopedEnv unset("KESTO_AMBRO_INVIDIOUS", std::nullopt);
    EXPECT_EQ(invidious_instances(endpoints), endpoints.invidious_instances);
    // With no argument the built-in list counts, so this number has to change along with it.
    EXPECT_EQ(invidious_instances().size(), 6u);
    EXPECT_EQ(invidious_stream_url("http://one.test//", "abc", 22),
              "http://one.test/latest_version?id=abc&itag=22&local=true");
}

TEST_F(Invidious, FirstItagThatServesBytesWins)
{
    first.route("/latest_version", [](const loopback::RecordedRequest& request) {
        return itag_of(request) == 22 ? Reply::text(403, "no") : Reply::text(206, "partial bytes");
    });
    auto stream = resolve_via_invidious("abc", settings);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->quality, "360p");
    EXPECT_EQ(stream->itag, 18u);
    EXPECT_EQ(stream->url, first.origin() + "/latest_version?id=abc&itag=18&local=true");
    EXPECT_EQ(stream->mime, "video/mp4; codecs=\"avc1.42001E, mp4a.40.2\"");
    EXPECT_TRUE(stream->has_audio);
    auto seen = first.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].header("Range"), "bytes=0-2047");
    EXPECT_EQ(seen[0].header("User-Agent"), settings.user_agent);
    EXPECT_EQ(second.requests().size(), 0u);
}

TEST_F(Invidious, EmptyBodiesAndFailuresMoveOn)
{
    first.route("/latest_version", Reply::text(200, ""));
    second.route("/latest_version", Reply::text(206, "bytes"));
    // Neither of these two can serve the probe, and an empty 200 counts as a failure too, so the
    // first server is asked for both itags before the second one wins with 22.
    settings.instances.insert(settings.instances.begin(), {"file:///etc/passwd", "http://127.0.0.1:1"});
    auto stream = resolve_via_invidious("abc", settings);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->quality, "720p");
    EXPECT_EQ(stream->url, second.origin() + "/latest_version?id=abc&itag=22&local=true");
    EXPECT_EQ(first.requests().size(), 2u);
}

TEST_F(Invidious, ServerIgnoringRangeIsReadOnlyInPart)
{
    first.route("/latest_version", Reply{200, "", {}, "", loopback::StreamIgnoringRange{256 * 1024 * 1024}});
    auto stream = resolve_via_invidious("abc", settings);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->itag, 22u);
}

TEST_F(Invidious, RedirectsAreFollowedOnlyToHttp)
{
    first.route("/latest_version", Reply{302, "", {{"Location", "file:///etc/passwd"}}, "", {}});
    // A relative Location is resolved against the server that sent it. The stream still carries
    // the URL from before the redirect.
    second.route("/latest_version", Reply{302, "", {{"Location", "/media/stream.mp4"}}, "", {}});
    second.route("/media/stream.mp4", Reply::text(200, "media"));
    auto stream = resolve_via_invidious("abc", settings);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->url, second.origin() + "/latest_version?id=abc&itag=22&local=true");
    EXPECT_EQ(second.count("/media/stream.mp4"), 1u);
}

TEST_F(Invidious, NothingStartsAfterTheDeadline)
{
    first.route("/latest_version", Reply::text(404, ""));
    second.route("/latest_version", Reply::text(206, "bytes"));
    const auto start = std::chrono::steady_clock::time_point{} + 1h;
    // The clock jumps past the deadline once the first instance's two attempts have started.
    int reads = 0;
    // Reads one to three give the start and the fourth and later ones start + 6s. The test
    // therefore depends on how often the resolver reads the clock: one read more or less moves the
    // jump to another attempt.
    settings.now = [&] { return ++reads <= 3 ? start : start + 6s; };
    EXPECT_FALSE(resolve_via_invidious("abc", settings));
    EXPECT_EQ(first.requests().size(), 2u);
    EXPECT_EQ(second.requests().size(), 0u);
}

TEST_F(Invidious, BadIdsAndEmptyListsGiveNothing)
{
    first.route("/latest_version", Reply::text(206, "bytes"));
    // The id would add a second itag to the query. The route would have served bytes, so the
    // missing request shows that the id itself was refused.
    EXPECT_FALSE(resolve_via_invidious("a&itag=1", settings));
    EXPECT_EQ(first.requests().size(), 0u);
    settings.instances.clear();
    EXPECT_FALSE(resolve_via_invidious("abc", settings));
}

} // namespace
} // namespace ambro::backend::proxy
