// The library after a restart, over the real fetch worker and a scripted yt-dlp: subscriptions,
// queue and history show what they are, asked of the service when it answers and read from the
// cache when it does not; while items exist no page says it is empty.
#include "app_harness.hpp"
#include "scripted_ytdlp.hpp"

#include "actions/action_contracts.hpp"
#include "library/app_id.hpp"
#include "stores/library_document.hpp"

#include <kesto_ui/window/wake.hpp>
#include <loopback/server.hpp>
#include <test_support/files.hpp>

#include <gtest/gtest.h>

#include <chrono>

namespace ambro::app {
namespace {

using namespace std::chrono_literals;
using testing::drew_text;
using testing::ShotSurface;

// Neither is in the trending listing: only the refresh or the cache can name them.
const std::string watched = "heldWatched";
const std::string queued = "heldQueued1";
const std::string subscribed(testing::scripted_channel_id);
// Held too, but the service knows nothing of it.
const std::string vanished = "gone0000001";

// What a page says when it holds nothing, and the failure of an item the cache should have shown.
const std::vector<std::string> empty_texts{"No subscriptions yet", "Your shared queue is empty", "Queue empty",
                                           "Nothing watched yet"};

void dispatch(automerge::Document& document, const AmbroAction& action)
{
    kesto_actions::ActionRegistry registry;
    register_action_contracts(registry);
    kesto_actions::ActionHost host(std::move(registry));
    ASSERT_TRUE(host.dispatch_with_context(document, action_label(app_id, own_actor, action), encode_action(action)));
}

// A failure as a page says it, never the tools' own words.
bool in_users_words(const std::string& reason)
{
    using api::FailureKind;
    return std::ranges::any_of(std::array{FailureKind::Unreachable, FailureKind::ServiceError, FailureKind::Unreadable},
                               [&](FailureKind kind) { return reason == api::failure_words(kind); });
}

class LibraryRestart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ok()) << server.error();
        server.route("/thumb.png", loopback::Reply::text(200, testing::tiny_png()));
        online_ytdlp = testing::write_scripted_ytdlp(harness.dir / "online", server.origin());
        offline_ytdlp = testing::write_offline_ytdlp(harness.dir / "offline");
        // The library as another device left it: a queued video and a subscription in the shared
        // document, a watched video in this profile's history.
        dispatch(harness.document, action::AddToQueue{queued});
        dispatch(harness.document, action::AddToQueue{vanished});
        dispatch(harness.document, action::SetSubscription{subscribed, true});
    }

    static std::string closed_origin()
    {
        loopback::Server gone;
        return gone.origin();
    }

    AmbroApp start(bool online)
    {
        AppSetup setup = harness.setup();
        // Offline, the service's origin is a port nothing listens on any more.
        testing::point_services_at(setup.endpoints, online ? server.origin() : closed_origin());
        setup.ytdlp_program = (online ? online_ytdlp : offline_ytdlp.program).string();
        setup.spawn_fetch = [](const AppSetup& own) {
            return spawn_woken_fetch_worker(api::default_fetch_services(own.endpoints, own.ytdlp_program));
        };
        AmbroApp app = with_live_services(build_app_state(std::move(setup)));
        app.history().apply_change(owner_history::SetEntry{watched, harness.clock, true, "watched-once"});
        return app;
    }

    // Frames until `done` holds or a bound generous for a sanitized run on a busy machine passes.
    bool frames_until(AmbroApp& app, const std::function<bool()>& done)
    {
        auto frame = [&] {
            harness.sync(app);
            (void)app.take_structure_dirty();
            return app.needs_idle_sync();
        };
        return testing::run_until(frame, done, 90s);
    }

    // The refresh has nothing left to ask or wait for.
    static bool settled(const AmbroApp& app)
    {
        return !app.fetch().library_refresh().pending(HeldItem::Kind::Video) &&
               !app.fetch().library_refresh().pending(HeldItem::Kind::Channel);
    }

    // Draws the route's page; the texts every page of the held library must and must not show.
    void expect_page(AmbroApp& app, ViewRoute route, const std::vector<std::string>& shown, const char* when)
    {
        harness.carry_out(app, intent::Navigate{std::move(route)});
        // A new surface lays the whole window out, as the launcher does after a navigation.
        surface.emplace(1280, 800);
        harness.draw_frame(app, *surface);
        for (const std::string& text : shown)
            EXPECT_TRUE(drew_text(*surface, text)) << when << ": no " << text << " among " << drawn_texts();
        for (const std::string& text : empty_texts) EXPECT_FALSE(drew_text(*surface, text)) << when << ": " << text;
    }

    std::string drawn_texts() const
    {
        std::string texts;
        for (const kesto_ui::SceneOp& op : surface->shot.scene().ops())
            if (const auto* run = std::get_if<kesto_ui::TextOp>(&op); run && run->text) texts += "|" + *run->text;
        return texts;
    }

    void expect_library(AmbroApp& app, const char* when)
    {
        expect_page(app, route::Queue{}, {"Video " + queued, vanished}, when);
        expect_page(app, route::History{}, {"Video " + watched}, when);
        expect_page(app, route::Subscriptions{}, {"E2E Channel", "Upload one"}, when);
    }

    testing::Harness harness;
    loopback::Server server;
    std::filesystem::path online_ytdlp;
    testing::OfflineYtDlp offline_ytdlp;
    std::optional<ShotSurface> surface;
};

TEST_F(LibraryRestart, TheHeldItemsShowOnlineThenFromTheCacheOffline)
{
    {
        AmbroApp app = start(true);
        // The first frame, before the worker starts: each item has its row, loading, and nothing
        // says "empty".
        expect_page(app, route::Queue{}, {queued, vanished, "Loading details…"}, "first frame, nothing cached");
        ASSERT_TRUE(frames_until(app, [&] { return settled(app); })) << app.model().fetch_status.status.text;
        expect_library(app, "online");
        // The video the service does not know keeps its row, with its id and why.
        expect_page(app, route::Queue{}, {vanished}, "online");
        EXPECT_TRUE(app.model().fetch_status.video_errors.contains(vanished));
        EXPECT_TRUE(in_users_words(app.model().fetch_status.video_errors.at(vanished)))
            << app.model().fetch_status.video_errors.at(vanished);
        ASSERT_TRUE(app.fetch().flush_library_cache());
        kesto_ui::wake::set_loop_waker({});
    }
    {
        // Offline: the first frame already shows the titles, and the failed refresh takes none away.
        AmbroApp app = start(false);
        expect_library(app, "offline, first frame");
        ASSERT_TRUE(frames_until(app, [&] { return settled(app) && !app.model().fetch_status.trending_loading; }))
            << app.model().fetch_status.status.text;
        EXPECT_FALSE(app.model().fetch_status.status.live);
        expect_library(app, "offline, after the refresh failed");
        // The cache holds fresh records of the queued and watched videos: they are not asked about
        // again; the video the cache does not know and the channel are asked once.
        std::string calls = test_support::read_file(offline_ytdlp.calls);
        auto asked = [&](const std::string& part) {
            std::size_t count = 0;
            for (auto at = calls.find(part); at != std::string::npos; at = calls.find(part, at + 1)) ++count;
            return count;
        };
        EXPECT_EQ(asked("v=" + queued), 0u) << calls;
        EXPECT_EQ(asked("v=" + watched), 0u) << calls;
        EXPECT_EQ(asked("v=" + vanished), 1u) << calls;
        EXPECT_EQ(asked("channel/" + subscribed), 1u) << calls;
        kesto_ui::wake::set_loop_waker({});
    }
}

TEST_F(LibraryRestart, ADamagedCacheShowsEachItemLoadingThenWhyItIsMissing)
{
    test_support::write_file(library_cache_path_in(harness.dir / "cache"), "{\"version\":1,\"videos\":[{\"id\":");
    AmbroApp app = start(false);
    // The first frame, before the worker starts.
    expect_page(app, route::Subscriptions{}, {"Loading…", "Loading the latest uploads…"}, "damaged cache, first frame");
    ASSERT_TRUE(frames_until(app, [&] { return settled(app); }));
    const std::string& reason = app.model().fetch_status.video_errors.at(queued);
    EXPECT_EQ(reason, api::failure_words(api::FailureKind::Unreachable));
    expect_page(app, route::Queue{}, {queued, reason}, "damaged cache, offline");
    expect_page(app, route::History{}, {watched, app.model().fetch_status.video_errors.at(watched)},
                "damaged cache, offline");
    expect_page(app, route::Subscriptions{}, {subscribed, "Unavailable", "Latest uploads unavailable"},
                "damaged cache, offline");
    // The damaged file is written anew, although nothing it would hold is known.
    ASSERT_TRUE(app.fetch().flush_library_cache());
    EXPECT_FALSE(read_library_cache(library_cache_path_in(harness.dir / "cache")).unusable);
    kesto_ui::wake::set_loop_waker({});
}

} // namespace
} // namespace ambro::app
