/*
 * Checks how a client finds, reuses and stores the version strings of the service's clients, with
 * the loopback server and manual clock of Harness. A lookup tries the service worker script, then
 * a page, then a hardcoded version; Tv goes straight to its page. A found version is reused for
 * about a day, and a failed lookup is not repeated for about an hour. The tests move the clock to
 * cross these limits and count server requests to tell a new lookup from a remembered answer. The
 * rest covers the retries of http_request and the JSON record handed to the cache store.
 */
#include "client/discovery.hpp"
#include "harness.hpp"

#include <kesto_runtime/log.hpp>

#include <gtest/gtest.h>

#include <thread>

namespace skelda {
namespace {

using loopback::Reply;
using std::chrono::hours;
using std::chrono::minutes;
using testing::Harness;
using Level = kesto_runtime::log::Level;

// The script request carries an Origin and a fixed cookie but no User-Agent, unlike the page
// requests checked further down.
TEST(ClientVersion, FreshForADayThenLookedUpAgain)
{
    Harness h;
    auto client = h.build();
    EXPECT_EQ(client.get_client_version(ClientType::Desktop), "2.20250101.01.00");
    EXPECT_EQ(h.server.count("/web/sw.js"), 1u);
    auto sw = h.requests_to("/web/sw.js").front();
    EXPECT_EQ(sw.header("Origin"), h.settings.web_origin);
    EXPECT_EQ(sw.header("Cookie"), "SOCS=CAISAiAD");
    EXPECT_FALSE(sw.header("User-Agent"));

    // At 23 hours the version is still fresh and no request goes out. Two more hours make 25, past
    // the day, so the next call asks again.
    h.clock->advance(hours(23));
    EXPECT_EQ(client.get_client_version(ClientType::Desktop), "2.20250101.01.00");
    EXPECT_EQ(h.server.count("/web/sw.js"), 1u);
    h.clock->advance(hours(2));
    client.get_client_version(ClientType::Desktop);
    EXPECT_EQ(h.server.count("/web/sw.js"), 2u);
}

TEST(ClientVersion, ServiceWorkerMissFallsBackToThePageSilently)
{
    Harness h;
    // This replaces the reply that Harness set up for the path. A 200 reply without a version
    // counts as a miss, just as an error status does.
    h.server.route("/mobile/sw.js", Reply::text(200, "no version here"));
    h.server.route("/mobile/results", Reply::text(200, testing::sw_with_version("2.20250202.02.00")));
    auto client = h.build();
    // The capture has to exist before the call whose log records it should collect.
    kesto_runtime::log::Capture logs;
    EXPECT_EQ(client.get_client_version(ClientType::Mobile), "2.20250202.02.00");
    auto page = h.requests_to("/mobile/results").front();
    EXPECT_EQ(page.target, "/mobile/results?search_query=");
    EXPECT_EQ(page.header("User-Agent"), std::string(client::mobile_user_agent));
    // The mobile script is asked for with the music origin, while the desktop script gets the web
    // origin.
    EXPECT_EQ(h.requests_to("/mobile/sw.js").front().header("Origin"), h.settings.music_origin);
    // A miss that the page makes up for must not warn; warnings are for the hardcoded version.
    for (const auto& record : logs.records()) EXPECT_NE(record.level, Level::Warn) << record.message;
}

TEST(ClientVersion, FailureBacksOffForAnHour)
{
    Harness h(0);
    h.server.route("/web/sw.js", Reply::text(404, ""));
    auto client = h.build();
    kesto_runtime::log::Capture logs;
    EXPECT_EQ(client.get_client_version(ClientType::Desktop), "2.20241216.05.00");
    EXPECT_TRUE(logs.contains(Level::Warn,
                              R"(falling back to hardcoded client version client=Desktop error="http status 404")"));
    // Counts requests to any path, because a failed lookup can touch the page as well as the
    // script.
    auto asked = h.server.requests().size();

    // At 59 minutes the back-off still holds, so the hardcoded version comes back without a
    // request. The two minutes added below make 61, and the lookup runs again.
    h.clock->advance(minutes(59));
    EXPECT_EQ(client.get_client_version(ClientType::Desktop), "2.20241216.05.00");
    EXPECT_EQ(h.server.requests().size(), asked);
    EXPECT_TRUE(logs.contains(Level::Warn, "falling back to hardcoded client version client=Desktop"));

    h.clock->advance(minutes(2));
    client.get_client_version(ClientType::Desktop);
    EXPECT_GT(h.server.requests().size(), asked);
}

TEST(ClientVersion, TvAsksOnlyItsPage)
{
    Harness h;
    auto client = h.build();
    EXPECT_EQ(client.get_client_version(ClientType::Tv), "7.20250101.01.00");
    // The total over all paths shows that no script was asked for. It has to stop the test on
    // failure, since front() needs an element.
    ASSERT_EQ(h.server.requests().size(), 1u);
    EXPECT_EQ(h.server.requests().front().path, "/web/tv");
    EXPECT_EQ(h.server.requests().front().header("User-Agent"), std::string(client::tv_user_agent));
}

// With two retries, a 503 is asked for three times: once at first and twice more. The waits of
// 1000 and 3000 ms are only recorded by the test runtime, so the test does not sleep.
TEST(HttpRequest, RetriesOnlyBusyAndFailedStatuses)
{
    Harness h(2);
    h.server.route("/busy", Reply::text(503, ""));
    h.server.route("/missing", Reply::text(404, R"({"error":{"message":"nope"}})"));
    h.server.route("/odd", Reply::text(600, "odd body"));
    auto client = h.build();
    const auto& inner = *client.inner();
    kesto_runtime::log::Capture logs;

    auto busy = client::http_request(inner, kesto_net::http::Request::get(h.server.url("/busy")));
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error().debug(), "HttpStatus(503, \"\")");
    EXPECT_EQ(h.server.count("/busy"), 3u);
    EXPECT_TRUE(
        logs.contains(Level::Warn, R"(Retry attempt attempt=1 error="503 Service Unavailable" waiting_ms=1000)"));
    EXPECT_TRUE(
        logs.contains(Level::Warn, R"(Retry attempt attempt=2 error="503 Service Unavailable" waiting_ms=3000)"));

    // A 404 is final after one request. The error takes its message from error.message in the JSON
    // body, not from the raw text.
    auto missing = client::http_request(inner, kesto_net::http::Request::get(h.server.url("/missing")));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().debug(), "HttpStatus(404, \"nope\")");
    EXPECT_EQ(h.server.count("/missing"), 1u);

    // Status 600 lies outside the error range, so the body is returned as a success.
    auto odd = client::http_request(inner, kesto_net::http::Request::get(h.server.url("/odd")));
    ASSERT_TRUE(odd);
    EXPECT_EQ(*odd, "odd body");
}

TEST(CacheRecord, EmptyClientWritesBareRecord)
{
    Harness h;
    // Without a login the record has no oauth_token or auth_cookie key at all, whereas the empty
    // deobf data is written as null.
    h.build().store_cache();
    EXPECT_EQ(h.store->records(), std::vector<std::string>{R"({"clients":{},"deobf":{"data":null}})"});
}

TEST(CacheRecord, DiscoveredVersionsAndLoginsAreStored)
{
    Harness h(0);
    // The expiry is the harness start time plus 3600 seconds, which is why the record below shows
    // 23:13:20 against a last_update of 22:13:20.
    h.token = OauthToken{"access", "refresh", UtcSeconds{std::chrono::seconds(1'700'003'600)}};
    h.cookie = AuthCookie{"SID=1; SAPISID=abc", "chan", std::nullopt, "0"};
    // Both music sources have to fail, otherwise the page would supply a version after the script.
    h.server.route("/music/sw.js", Reply::text(404, ""));
    h.server.route("/music", Reply::text(404, ""));
    auto client = h.build();
    client.get_client_version(ClientType::Desktop);
    client.get_client_version(ClientType::DesktopMusic); // fails: left out of the record
    EXPECT_EQ(
        h.store->records().back(),
        R"({"clients":{"desktop":{"last_update":"2023-11-14T22:13:20Z","data":{"version":"2.20250101.01.00"}}},)"
        R"("deobf":{"data":null},)"
        R"("oauth_token":{"access_token":"access","refresh_token":"refresh","expires_at":"2023-11-14T23:13:20Z"},)"
        R"("auth_cookie":{"cookie":"SID=1; SAPISID=abc","channel_syncid":"chan","session_index":"0"}})");

    // A stale version that then fails keeps its data beside the back-off.
    h.clock->advance(hours(25));
    // After 25 hours the stored version is stale and both sources fail. The call returns the
    // hardcoded version, but the record keeps the old data. The clock then reads 23:13:20 on 15
    // November, so retry_at is one hour later, 00:13:20 on the 16th.
    h.server.route("/web/sw.js", Reply::text(404, ""));
    h.server.route("/web/results", Reply::text(404, ""));
    EXPECT_EQ(client.get_client_version(ClientType::Desktop), "2.20241216.05.00");
    EXPECT_NE(
        h.store->records().back().find(
            R"("desktop":{"last_update":"2023-11-14T22:13:20Z","retry_at":"2023-11-16T00:13:20Z","failed_version":"0.1.0","data":{"version":"2.20250101.01.00"}})"),
        std::string::npos)
        << h.store->records().back();
}

} // namespace
} // namespace skelda

namespace skelda {
namespace {

TEST(ClientVersion, BackOffOfAnotherPackageVersionDoesNotBlock)
{
    Harness h;
    auto client = h.build();
    // Writes the back-off straight into the slot before any lookup has run. Its time is 30 minutes
    // ahead on the manual clock and would block the call, but failed_version differs from the
    // 0.1.0 that this build records, so the lookup goes ahead.
    auto& slot = client.inner()->version_slot(ClientType::Desktop);
    slot.entry.retry_at = h.now() + std::chrono::minutes(30);
    slot.entry.failed_version = "0.0.9";
    EXPECT_EQ(client.get_client_version(ClientType::Desktop), "2.20250101.01.00");
    EXPECT_EQ(h.server.count("/web/sw.js"), 1u);
}

} // namespace
} // namespace skelda

namespace skelda {
namespace {

TEST(ClientVersion, ConcurrentCallersShareOneDiscovery)
{
    Harness h;
    // The delay keeps the first lookup in flight long enough for the other caller to arrive. If
    // the calls do not overlap, the later one finds a fresh version, so one request is right
    // either way.
    h.server.route("/web/sw.js", Reply{200,
                                       "",
                                       {},
                                       testing::sw_with_version("2.20250303.03.00"),
                                       loopback::Delay{std::chrono::milliseconds(100)}});
    auto client = h.build();
    std::string other_version;
    std::thread other([&] { other_version = client.get_client_version(ClientType::Desktop); });
    auto version = client.get_client_version(ClientType::Desktop);
    // The join has to come before other_version is read, since the thread writes to it.
    other.join();
    EXPECT_EQ(version, "2.20250303.03.00");
    EXPECT_EQ(other_version, "2.20250303.03.00");
    EXPECT_EQ(h.server.count("/web/sw.js"), 1u);
}

} // namespace
} // namespace skelda
