/*
 * Runs the client against a local test server and checks how it gets a visitor id from the front
 * page or its cookies, and how it refreshes, stores and drops an OAuth access token. A test sets
 * up routes, settings and the token on a Harness before build() makes the client, then compares
 * what the client returns with the requests the server recorded. The visitor tests watch the pool
 * of ids and the number of page fetches; most token tests share a fixture whose token is just due
 * for a refresh.
 */
#include "client/discovery.hpp"
#include "client/oauth.hpp"
#include "client/request_building.hpp"
#include "harness.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace skelda {
namespace {

using loopback::Reply;
using testing::Harness;

// Waits for work that finishes after the call that started it: 500 tries with 10 ms between them
// give it about five seconds. The predicate runs on the calling thread and may run many times, so
// it must be free of side effects.
bool eventually(const std::function<bool()>& done)
{
    for (int i = 0; i < 500; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last look, as the final sleep may have been the one in which the condition came true.
    return done();
}

// The front page names the visitor data early; the read stops once it has the answer, so a page
// that then stalls or never ends costs nothing (the client's 30 s time-out is far shorter than the
// stalls). One that never names it ends at a bound, as a page without it.
TEST(VisitorData, ReadFromTheCookieOrThePage)
{
    using namespace std::chrono_literals;
    // The id stands percent-encoded in the page and is expected back in the same form, so decoding
    // it on the way would fail the rows that use it.
    const std::string head = R"(<html><head><script>ytcfg.set({"VISITOR_DATA":"CgtEarly%3D%3D","x":1});</script>)";
    struct Case {
        Reply reply;
        // The id on success, or the debug text of the error, so that one string comparison serves
        // both.
        std::string outcome;
    };
    // An empty cookie is passed over for the next one with a value, and attributes after the
    // semicolon are cut off. A 503 fails even though its body names an id. The stalling rows wait
    // ten minutes, after 3 MiB of padding or straight after the headers, so they pass only if the
    // answer is taken before the body ends. The last row offers 64 GiB without an id and must end
    // at the read bound.
    const Case cases[] = {
        {Reply{200,
               "",
               {{"Set-Cookie", "__Secure-YEC="}, {"Set-Cookie", "__Secure-YEC=Cgt_Id-1; Path=/; Secure"}},
               "",
               {}},
         "Cgt_Id-1"},
        {Reply{200, "", {{"Set-Cookie", "other=1"}}, R"(ytcfg.set({"VISITOR_DATA":"CgtPage%3D%3D","x":1}))", {}},
         "CgtPage%3D%3D"},
        {Reply{503, "", {}, R"("VISITOR_DATA":"NotRead")", {}},
         "Extraction(InvalidData(\"Could not get visitor data, status: 503 Service Unavailable\"))"},
        {Reply::text(200, "<html>nothing</html>"),
         "Extraction(InvalidData(\"Could not find visitor data on html page\"))"},
        {Reply{200, "", {}, head + std::string(3 << 20, ' ') + "</html>", loopback::StallMidBody{10min}},
         "CgtEarly%3D%3D"},
        {Reply{200,
               "",
               {{"Set-Cookie", "__Secure-YEC=CgtCookie; Path=/"}},
               "<html></html>",
               loopback::StallAfterHeaders{10min}},
         "CgtCookie"},
        {Reply{200, "", {}, "", loopback::StreamIgnoringRange{std::size_t{64} << 30}},
         "Extraction(InvalidData(\"Could not find visitor data on html page\"))"},
    };
    for (const auto& c : cases) {
        // A new harness for each row keeps the pool empty at the start and the request count at
        // one.
        Harness h;
        h.server.route("/music", c.reply);
        auto client = h.build();
        auto got = client.inner()->visitor_data.get();
        EXPECT_EQ(got ? *got : got.error().debug(), c.outcome);
        auto fetch = h.requests_to("/music");
        ASSERT_EQ(fetch.size(), 1u);
        EXPECT_EQ(fetch[0].header("Cookie"), "SOCS=CAISAiAD");
        EXPECT_EQ(fetch[0].header("Referer"), h.settings.music_origin);
        // A fetched id must also enter the pool, where later calls can find it.
        if (got) {
            EXPECT_EQ(client.inner()->visitor_data.pool(), std::vector<std::string>{*got});
        }
    }
}

TEST(VisitorData, PoolKeepsCapacityPlusOne)
{
    Harness h; // capacity 3
    auto client = h.build();
    const auto& cache = client.inner()->visitor_data;
    // With a capacity of 3 the fourth id still fits, so nothing is dropped yet.
    for (const char* id : {"A", "B", "C", "D"}) cache.new_visitor_data(id);
    EXPECT_EQ(cache.pool(), (std::vector<std::string>{"A", "B", "C", "D"}));
    // The fifth id pushes out the oldest, A, and the others keep their order.
    cache.new_visitor_data("E");
    EXPECT_EQ(cache.pool(), (std::vector<std::string>{"B", "C", "D", "E"}));
}

TEST(VisitorData, OneTopUpPerThreshold)
{
    Harness h;
    // Two uses are free of any fetch; the use after them is the one that asks for another id.
    h.settings.visitor_data_refill_after = 2;
    auto client = h.build();
    const auto& cache = client.inner()->visitor_data;
    cache.new_visitor_data("Seed");
    EXPECT_EQ(*cache.get(), "Seed");
    EXPECT_EQ(*cache.get(), "Seed");
    EXPECT_EQ(h.server.count("/music"), 0u);
    (void)cache.get(); // the third use starts one top-up
    // The top-up may end after get() has returned, hence the wait. Size 2 means the seed plus the
    // fetched id.
    ASSERT_TRUE(eventually([&] { return cache.pool().size() == 2; }));
    EXPECT_EQ(h.server.count("/music"), 1u);
    (void)cache.get();
    (void)cache.get();
    EXPECT_EQ(h.server.count("/music"), 1u);
}

// The front page is asked for at most once per spacing: after a failed fetch requests go without
// visitor data until then (the service's replies hand identities out), and top-ups wait as well.
TEST(VisitorData, TheFrontPageIsAskedAtMostOncePerSpacing)
{
    Harness h;
    // A threshold of 1 would make a top-up due almost at once, so only the spacing can hold the
    // requests back here.
    h.settings.visitor_data_refill_after = 1;
    h.server.route("/music", Reply::text(503, ""));
    auto client = h.build();
    const auto& cache = client.inner()->visitor_data;
    // The first call makes the one failing request; the other four fail without asking again.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(cache.get().has_value());
    EXPECT_EQ(h.server.count("/music"), 1u);
    // An id handed in from elsewhere ends the failures without a fetch, and ten uses, far past the
    // threshold, still bring no second request.
    cache.new_visitor_data("Handed");
    for (int i = 0; i < 10; ++i) EXPECT_EQ(*cache.get(), "Handed");
    EXPECT_EQ(h.server.count("/music"), 1u);
}

constexpr const char* token_path = "/web/o/oauth2/token";

struct OauthCase : ::testing::Test {
    // At 59 seconds to expiry the token counts as due, one second under the limit that the next
    // test puts at 60. Tests change h.token before build().
    OauthCase() { h.token = OauthToken{"old-access", "r1", h.now() + std::chrono::seconds(59)}; }
    Harness h;
};

TEST_F(OauthCase, ValidTokenIsUsedAsItStands)
{
    // Exactly 60 seconds left is the smallest remainder that is still used without a refresh.
    h.token->expires_at = h.now() + std::chrono::seconds(60);
    auto client = h.build();
    EXPECT_EQ(*client::access_token(client), "old-access");
    EXPECT_EQ(h.server.count(token_path), 0u);
}

TEST_F(OauthCase, DueTokenIsRefreshedStoredAndSaved)
{
    h.server.route(token_path, Reply::text(200, R"({"access_token":"new-access","expires_in":3600,"scope":"x"})"));
    auto client = h.build();
    EXPECT_EQ(*client::access_token(client), "new-access");
    auto sent = h.requests_to(token_path);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    // The body is compared as text, so the order of the keys matters as well as their values.
    EXPECT_EQ(sent[0].body, R"({"client_id":"test-client.apps.example","client_secret":"testsecret",)"
                            R"("refresh_token":"r1","grant_type":"refresh_token"})");
    EXPECT_EQ(sent[0].header("User-Agent"), std::string(client::tv_user_agent));
    EXPECT_EQ(sent[0].header("Origin"), h.settings.web_origin);
    EXPECT_EQ(sent[0].header("Referer"), h.settings.web_origin + "/tv");
    // The reply carries no refresh token, so the old r1 must be kept beside the new access token.
    // The expiry is compared exactly, as the harness time plus 3600 seconds.
    EXPECT_EQ(client.oauth_token(), (OauthToken{"new-access", "r1", h.now() + std::chrono::seconds(3600)}));
    ASSERT_FALSE(h.store->records().empty());
    EXPECT_NE(h.store->records().back().find(R"("oauth_token":{"access_token":"new-access")"), std::string::npos);

    // The Tv profile sends it as a bearer token.
    auto request = client::build_innertube_request(client.query().auth(true), ClientType::Tv, "next", "V");
    ASSERT_TRUE(request);
    auto bearer = std::find_if(request->headers.begin(), request->headers.end(),
                               [](const auto& header) { return header.name == "Authorization"; });
    ASSERT_NE(bearer, request->headers.end());
    EXPECT_EQ(bearer->value, "Bearer new-access");
}

TEST_F(OauthCase, RefusalsAndBrokenReplies)
{
    struct Case {
        Reply reply;
        std::string outcome;
        // Whether the login survives: only invalid_grant removes it, while a refused client, an
        // empty reply or a closed connection leaves it for another try.
        bool token_kept;
    };
    const Case cases[] = {
        {Reply::text(400, R"({"error":"invalid_grant","error_description":"Token has been expired or revoked."})"),
         "Auth(Refresh(\"invalid_grant: Token has been expired or revoked.\"))", false},
        {Reply::text(401, R"({"error":"invalid_client"})"), "Auth(Refresh(\"invalid_client: \"))", true},
        {Reply::text(200, ""), "Http", true},
        {Reply{200, "", {}, "", loopback::CloseBeforeReply{}}, "Http", true},
    };
    for (const auto& c : cases) {
        Harness fresh;
        fresh.token = OauthToken{"old-access", "r1", fresh.now() + std::chrono::seconds(59)};
        fresh.server.route(token_path, c.reply);
        auto client = fresh.build();
        auto result = client::access_token(client);
        ASSERT_FALSE(result);
        // Here "Http" is a marker and not the full text: the row checks just the kind of error.
        if (c.outcome == "Http") {
            EXPECT_TRUE(std::holds_alternative<error::Error::Http>(result.error().value)) << result.error().debug();
        } else {
            EXPECT_EQ(result.error().debug(), c.outcome);
        }
        EXPECT_EQ(client.oauth_token().has_value(), c.token_kept) << c.outcome;
        if (!c.token_kept) {
            // Dropping the token is written to the store too, and the next call then reports a
            // missing login instead of repeating the refresh.
            EXPECT_EQ(fresh.store->records().size(), 1u);
            EXPECT_EQ(client::access_token(client).error().debug(), "Auth(NoLogin)");
        }
    }
}

TEST_F(OauthCase, RefusalKeepsATokenStoredMeanwhile)
{
    // The route is set before the client exists, so the handler reaches it through this pointer,
    // which must be filled before the first request.
    Skelda* client_ref = nullptr;
    h.server.route(token_path, [&](const loopback::RecordedRequest&) {
        auto& inner = *client_ref->inner();
        // The handler can take this lock only if the client does not hold token_mutex while it
        // waits for the reply; otherwise both would wait on each other.
        std::unique_lock lock(inner.token_mutex);
        inner.oauth_token = OauthToken{"other-login", "r2", h.now() + std::chrono::hours(1)};
        return Reply::text(400, R"({"error":"invalid_grant"})");
    });
    auto client = h.build();
    client_ref = &client;
    // The refusal was about r1, so the call fails, but the login with r2 that arrived meanwhile
    // must not be wiped.
    ASSERT_FALSE(client::access_token(client));
    ASSERT_TRUE(client.oauth_token());
    EXPECT_EQ(client.oauth_token()->access_token, "other-login");
}

TEST_F(OauthCase, OneRefreshAtATime)
{
    // The 100 ms delay makes it likely that both callers find the token due while one refresh is
    // still under way.
    h.server.route(token_path, Reply{200,
                                     "",
                                     {},
                                     R"({"access_token":"new-access","expires_in":3600})",
                                     loopback::Delay{std::chrono::milliseconds(100)}});
    auto client = h.build();
    std::string first;
    std::string second;
    std::thread other([&] { first = client::access_token(client).value_or("failed"); });
    second = client::access_token(client).value_or("failed");
    // Joining first makes it sound to read the string the other thread wrote.
    other.join();
    EXPECT_EQ(first, "new-access");
    EXPECT_EQ(second, "new-access");
    EXPECT_EQ(h.server.count(token_path), 1u);
}

TEST(Oauth, NoStoredTokenMeansNoLogin)
{
    Harness h;
    auto client = h.build();
    EXPECT_EQ(client::access_token(client).error().debug(), "Auth(NoLogin)");
    auto request = client::build_innertube_request(client.query().auth(true), ClientType::Tv, "next", "V");
    // The missing login stops the request while it is being built, with the same error as the
    // direct call.
    ASSERT_FALSE(request);
    EXPECT_EQ(request.error().debug(), "Auth(NoLogin)");
    EXPECT_TRUE(h.server.requests().empty() || h.server.count(token_path) == 0);
}

} // namespace
} // namespace skelda
