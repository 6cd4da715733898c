// The interactive start against services that do not answer: the real fetch worker on its
// thread, its events waking the loop, the library empty and the status offline.
#include "app_harness.hpp"

#include <loopback/server.hpp>

#include <gtest/gtest.h>

#include <chrono>

namespace ambro::app {
namespace {

using namespace std::chrono_literals;

TEST(AppOfflineStart, WorkerEventsWakeTheLoopAndShowTheOfflineStatus)
{
    loopback::Server refusing; // answers 404 to everything
    ASSERT_TRUE(refusing.ok()) << refusing.error();

    testing::WakeCounter wakes;
    testing::Harness harness;
    AppSetup setup = harness.setup();
    testing::point_services_at(setup.endpoints, refusing.origin());
    setup.ytdlp_program = "/bin/false";
    setup.spawn_fetch = [](const AppSetup& own) {
        return spawn_woken_fetch_worker(api::default_fetch_services(own.endpoints, own.ytdlp_program));
    };
    AmbroApp app = with_live_services(build_app_state(std::move(setup)));
    // The first frame, then the second, which starts the worker.
    harness.sync(app);
    harness.sync(app);
    // The worker's events wake the loop: nothing polls for them.
    EXPECT_FALSE(app.needs_idle_sync());

    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        // Counted before the drain: a wake for an event the drain missed ends the wait at once.
        int seen = wakes.count();
        (void)app.take_structure_dirty();
        // The feed's failure comes before the offline status: wait for both.
        bool settled = !app.model().trending_loading && app.model().status.text.find("offline") != std::string::npos;
        if (settled || !wakes.wait_beyond(seen)) break;
    }
    EXPECT_FALSE(app.model().trending_loading);
    EXPECT_FALSE(app.model().status.live);
    EXPECT_NE(app.model().status.text.find("offline"), std::string::npos) << app.model().status.text;
    EXPECT_TRUE(app.model().videos.empty());
    EXPECT_GT(wakes.count(), 0);
}

} // namespace
} // namespace ambro::app
