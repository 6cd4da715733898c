// The interactive start against services that do not answer: the real fetch worker on its
// thread, its events waking the loop, the library empty and the status offline.
#include "app_harness.hpp"

#include <kesto_ui/wake.hpp>
#include <loopback/server.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ambro::app {
namespace {

using namespace std::chrono_literals;

TEST(AppOfflineStart, WorkerEventsWakeTheLoopAndShowTheOfflineStatus)
{
    loopback::Server refusing; // answers 404 to everything
    ASSERT_TRUE(refusing.ok()) << refusing.error();

    std::mutex mutex;
    std::condition_variable woken;
    int wakes = 0;
    kesto_ui::wake::set_loop_waker([&] {
        std::lock_guard lock(mutex);
        ++wakes;
        woken.notify_all();
    });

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
    EXPECT_TRUE(app.needs_idle_sync());

    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (app.model().trending_loading && std::chrono::steady_clock::now() < deadline) {
        std::unique_lock lock(mutex);
        int seen = wakes;
        woken.wait_until(lock, deadline, [&] { return wakes != seen; });
        lock.unlock();
        (void)app.take_structure_dirty();
    }
    kesto_ui::wake::set_loop_waker({});
    EXPECT_FALSE(app.model().trending_loading);
    EXPECT_FALSE(app.model().status.live);
    EXPECT_NE(app.model().status.text.find("offline"), std::string::npos) << app.model().status.text;
    EXPECT_TRUE(app.model().videos.empty());
    EXPECT_GT(wakes, 0);
}

} // namespace
} // namespace ambro::app
