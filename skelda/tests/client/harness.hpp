/*
 * Gives client tests a complete service inside the process: a loopback server, a clock moved by
 * hand, a runtime on that clock and a store that keeps saved records in memory. A test creates a
 * Harness, adjusts its settings, logins and routes, and calls build() to get a client wired to
 * them. Settings and logins have to be in place before build(), while routes may also change
 * later. Afterwards the test reads the recorded requests and saved records. Service is a Harness
 * whose routes answer with the reply fixtures.
 */
#pragma once

#include "client/skelda_inner.hpp"
#include "skelda/client/skelda.hpp"

#include <kesto_tasks/clock.hpp>
#include <kesto_tasks/runtime.hpp>
#include <loopback/server.hpp>
#include <test_support/files.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace skelda::testing {

// A sw.js body that carries a client version.
inline std::string sw_with_version(const std::string& version)
{
    // The version goes in without escaping. The member behind it means a reader has to stop at the
    // closing quote and not at the end of the text.
    return "var x={\"INNERTUBE_CONTEXT_CLIENT_VERSION\":\"" + version + "\",\"other\":1};";
}

// The lock lets a client save from one thread while the test reads from another.
struct MemoryCacheStore final : CacheStore {
    void save(const std::string& json) override
    {
        std::lock_guard lock(mutex);
        saved.push_back(json);
    }
    // Returns a copy, so the caller can look through it without holding the lock.
    std::vector<std::string> records() const
    {
        std::lock_guard lock(mutex);
        return saved;
    }
    // Mutable, because records() is const and still has to lock it.
    mutable std::mutex mutex;
    std::vector<std::string> saved;
};

// Replies handed out in order, the last one repeated.
class Script {
public:
    // Needs at least one reply, since next() reads the front of the queue without checking for an
    // empty one.
    explicit Script(std::vector<loopback::Reply> replies) : replies_(replies.begin(), replies.end()) {}
    loopback::Reply next()
    {
        std::lock_guard lock(mutex_);
        // The last reply is never removed. A script of A and B gives A, B, B and so on.
        if (replies_.size() == 1) return replies_.front();
        // Copied before pop_front destroys the original.
        auto reply = replies_.front();
        replies_.pop_front();
        return reply;
    }

private:
    std::mutex mutex_;
    std::deque<loopback::Reply> replies_;
};

// One loopback server playing every origin of the service under its own path prefix, a
// manual clock and a runtime whose sleeps only record.
struct Harness {
    // The runtime is given the clock, so the clock member has to be declared before it: members
    // are initialised in the order of declaration. The default start is 2023-11-14T22:13:20Z, and
    // tests compare stored timestamps with that value.
    explicit Harness(std::uint32_t retries = 2,
                     kesto_tasks::WallTime start = kesto_tasks::WallTime{std::chrono::seconds(1'700'000'000)})
        : clock(std::make_shared<kesto_tasks::ManualClock>(start)),
          runtime(std::make_shared<kesto_tasks::Runtime>(kesto_tasks::RuntimeOptions{1, "skelda-test", clock})),
          store(std::make_shared<MemoryCacheStore>())
    {
        settings.web_origin = server.url("/web");
        settings.music_origin = server.url("/music");
        settings.mobile_origin = server.url("/mobile");
        settings.api_origin = server.url("/api");
        settings.retries = retries;
        settings.visitor_data_capacity = 3;
        settings.visitor_data_refill_after = 100;
        settings.oauth_client_id = "test-client.apps.example";
        settings.oauth_client_secret = "testsecret";
        for (const char* prefix : {"/web", "/music", "/mobile"}) {
            server.route(std::string(prefix) + "/sw.js",
                         loopback::Reply::text(200, sw_with_version("2.20250101.01.00")));
        }
        // Tv gets a version that starts with 7, so a test can tell it from the script version
        // shared by the other paths.
        server.route("/web/tv", loopback::Reply::text(200, sw_with_version("7.20250101.01.00")));
        // The body is empty and the visitor value comes in the cookie, so this page offers no
        // version to a lookup.
        server.route("/music", loopback::Reply{200, "", {{"Set-Cookie", "__Secure-YEC=VisitorA; Path=/"}}, "", {}});
    }

    // Can be called more than once; the clients then share the runtime and the store, as when
    // testing a restart. Pass false for a client without a store.
    Skelda build(bool with_store = true) const
    {
        SkeldaBuilder builder;
        builder.settings(settings).no_reporter().no_botguard().runtime(runtime);
        if (with_store) builder.cache_store(store);
        if (token) builder.oauth_token(*token);
        if (cookie) builder.auth_cookie(*cookie);
        auto built = builder.build();
        EXPECT_TRUE(built.has_value());
        return *built;
    }

    // Cut down to whole seconds, the precision of the times kept in cache entries.
    UtcSeconds now() const { return std::chrono::time_point_cast<std::chrono::seconds>(clock->wall_now()); }

    // Compares the path without its query string, so "/mobile/results" also finds
    // "/mobile/results?search_query=".
    std::vector<loopback::RecordedRequest> requests_to(std::string_view path) const
    {
        std::vector<loopback::RecordedRequest> out;
        for (auto& r : server.requests()) {
            if (r.path == path) out.push_back(r);
        }
        return out;
    }

    // Declared first and therefore destroyed last, after the harness has let go of its runtime.
    loopback::Server server;
    std::shared_ptr<kesto_tasks::ManualClock> clock;
    std::shared_ptr<kesto_tasks::Runtime> runtime;
    std::shared_ptr<MemoryCacheStore> store;
    SkeldaSettings settings;
    std::optional<OauthToken> token;
    std::optional<AuthCookie> cookie;
};

// Builds the path from the source directory given at compile time, so the working directory of the
// test does not matter.
inline std::string fixture(std::string_view name)
{
    return test_support::read_file(std::filesystem::path(AMBRO_SOURCE_DIR) / "skelda/tests/fixtures" / name);
}

// Serves the reply fixtures as the service would, by endpoint and by what the body asks for.
struct Service : Harness {
    Service() : Harness(0)
    {
        server.route("/web/youtubei/v1/search", loopback::Reply::text(200, fixture("search_reply.json")));
        // Watch pages and comment pages share this endpoint; a continuation member in the body
        // tells them apart. The match is on text and relies on JSON written without a space after
        // the colon.
        server.route("/web/youtubei/v1/next", [](const loopback::RecordedRequest& r) {
            bool continuation = r.body.find("\"continuation\":") != std::string::npos;
            return loopback::Reply::text(200, fixture(continuation ? "comments_page.json" : "watch_page.json"));
        });
        server.route("/web/youtubei/v1/browse", [](const loopback::RecordedRequest& r) {
            if (r.body.find("\"browseId\":\"FEtrending\"") != std::string::npos) {
                return loopback::Reply::text(200, fixture("trending_reply.json"));
            }
            // The closing quote is left off on purpose, so that VL followed by whatever playlist
            // id matches. A browse request that fits neither test gets the channel page.
            if (r.body.find("\"browseId\":\"VL") != std::string::npos) {
                return loopback::Reply::text(200, fixture("playlist_page.json"));
            }
            return loopback::Reply::text(200, fixture("channel_page.json"));
        });
    }
};

} // namespace skelda::testing
