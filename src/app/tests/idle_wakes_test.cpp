// An idle window sleeps: once the worker's results are in and nothing plays, the application asks
// the loop for no timed wake, and a result that comes later wakes the loop itself.
#include "app_harness.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace ambro::app {
namespace {

using testing::Harness;
namespace fetched = api::fetch_event;

// Everything the launcher asks before it sleeps: any yes keeps the window waking.
void expect_loop_may_sleep(const AmbroApp& app)
{
    EXPECT_FALSE(app.needs_idle_sync());
    EXPECT_FALSE(app.needs_animation_frame());
    EXPECT_FALSE(app.next_wake_deadline().has_value());
}

TEST(AppIdleWakes, AfterAFetchTheLoopSleepsUntilTheNextResultWakesIt)
{
    testing::WakeCounter wakes;
    Harness harness;
    harness.woken_events = true;
    AmbroApp app = harness.live_app();
    testing::ShotSurface surface(1280, 800);
    harness.draw_frame(app, surface);
    ASSERT_EQ(harness.fetch_spawns, 1) << "the first frame asks for the trending feed";

    int seen = wakes.count();
    harness.send_event(fetched::Trending{{testing::sample_video("t1"), testing::sample_video("t2")}});
    ASSERT_TRUE(wakes.wait_beyond(seen)) << "the result did not wake the loop";
    harness.draw_frame(app, surface);
    ASSERT_NE(app.model().video_by_id("t1"), nullptr);
    EXPECT_FALSE(app.model().trending_loading);
    expect_loop_may_sleep(app);
    harness.draw_frame(app, surface);
    expect_loop_may_sleep(app);

    seen = wakes.count();
    harness.send_event(fetched::Status{"offline: the service stopped answering", false});
    ASSERT_TRUE(wakes.wait_beyond(seen)) << "a result after a quiet spell did not wake the loop";
    harness.draw_frame(app, surface);
    EXPECT_FALSE(app.model().status.live);
    EXPECT_EQ(app.model().status.text, "offline: the service stopped answering");
    expect_loop_may_sleep(app);
}

TEST(AppIdleWakes, EventsBeyondOneDrainAreTakenWithoutAWakeOfTheirOwn)
{
    Harness harness;
    AmbroApp app = harness.live_app();
    harness.sync(app);
    ASSERT_EQ(harness.fetch_spawns, 1);
    // One burst, one wake: the relay folds the wakes of a burst into the first.
    for (std::uint64_t i = 0; i < 40; ++i) harness.send_event(fetched::Dislikes{fmt::format("v{}", i), i});
    EXPECT_TRUE(app.take_structure_dirty());
    EXPECT_EQ(app.model().dislikes.size(), 32u);
    EXPECT_TRUE(app.needs_idle_sync()) << "eight events wait and no wake will come for them";
    EXPECT_TRUE(app.take_structure_dirty());
    EXPECT_EQ(app.model().dislikes.size(), 40u);
    EXPECT_FALSE(app.needs_idle_sync());
}

} // namespace
} // namespace ambro::app
