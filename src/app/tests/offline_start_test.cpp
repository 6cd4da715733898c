// The interactive start against a service that answers only with errors, and against one that
// cannot be reached: the real fetch worker on its thread, its events waking the loop; the status
// offline, and its pill shown, only when nothing answers.
#include "app_harness.hpp"

#include <loopback/server.hpp>

#include <gtest/gtest.h>

#include <chrono>

namespace ambro::app {
namespace {

using namespace std::chrono_literals;

// The application over the real fetch worker against `origin`, run until the trending feed has
// failed and the status that follows it is in.
struct Settled {
    bool loading = true;
    ServiceStatus status;
    bool pill_drawn = false;
    int wakes = 0;
    bool needed_idle_sync = true;
    bool library_empty = false;
};

Settled start_against(const std::string& origin)
{
    testing::WakeCounter wakes;
    testing::Harness harness;
    AppSetup setup = harness.setup();
    testing::point_services_at(setup.endpoints, origin);
    setup.ytdlp_program = "/bin/false";
    setup.spawn_fetch = [](const AppSetup& own) {
        return spawn_woken_fetch_worker(api::default_fetch_services(own.endpoints, own.ytdlp_program));
    };
    AmbroApp app = with_live_services(build_app_state(std::move(setup)));
    // The first frame, then the second, which starts the worker.
    harness.sync(app);
    harness.sync(app);
    Settled settled;
    // The worker's events wake the loop: nothing polls for them.
    settled.needed_idle_sync = app.needs_idle_sync();

    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        // Counted before the drain: a wake for an event the drain missed ends the wait at once.
        int seen = wakes.count();
        (void)app.take_structure_dirty();
        // The feed's failure comes before the status that follows it: wait for both.
        bool done = !app.model().fetch_status.trending_loading && app.model().fetch_status.status.text != "connecting…";
        if (done || !wakes.wait_beyond(seen)) break;
    }
    settled.loading = app.model().fetch_status.trending_loading;
    settled.status = app.model().fetch_status.status;
    settled.library_empty = app.model().fetched.videos.empty();
    testing::ShotSurface surface(1280, 800);
    harness.draw_frame(app, surface);
    settled.pill_drawn = testing::drew_text(surface, "Offline");
    settled.wakes = wakes.count();
    return settled;
}

TEST(AppOfflineStart, OfflineOnlyWhenTheServiceCannotBeReached)
{
    {
        // Up, but every answer an error: the feed fails and the page says why, and the service is
        // not called offline.
        loopback::Server erring; // answers 404 to everything
        ASSERT_TRUE(erring.ok()) << erring.error();
        Settled settled = start_against(erring.origin());
        EXPECT_FALSE(settled.loading);
        EXPECT_TRUE(settled.status.live) << settled.status.text;
        EXPECT_EQ(settled.status.text.find("offline"), std::string::npos) << settled.status.text;
        EXPECT_FALSE(settled.pill_drawn) << "the Offline pill shows while the service answers";
    }
    {
        std::string closed;
        {
            loopback::Server gone;
            ASSERT_TRUE(gone.ok()) << gone.error();
            closed = gone.origin();
        }
        Settled settled = start_against(closed);
        EXPECT_FALSE(settled.needed_idle_sync);
        EXPECT_FALSE(settled.loading);
        EXPECT_FALSE(settled.status.live);
        EXPECT_NE(settled.status.text.find("offline"), std::string::npos) << settled.status.text;
        EXPECT_TRUE(settled.pill_drawn) << "no Offline pill while the service cannot be reached";
        EXPECT_TRUE(settled.library_empty);
        EXPECT_GT(settled.wakes, 0);
    }
}

} // namespace
} // namespace ambro::app
