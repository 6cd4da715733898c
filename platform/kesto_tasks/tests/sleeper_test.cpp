/*
 * Checks sleeping against both clocks: the manual one for exact durations and clamping, the system
 * one for waking a thread that really waits.
 */
#include "kesto_tasks/sleeper.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace kesto_tasks {
namespace {

using namespace std::chrono_literals;

TEST(TaskSleeper, ManualClockSleepsInstantlyAndRecordsEachSleep)
{
    auto clock = std::make_shared<ManualClock>(WallTime{} + std::chrono::hours(100));
    Sleeper sleeper(clock);

    EXPECT_EQ(sleeper.sleep_for(1500ms), Wake::Elapsed);
    clock->advance(10s);
    EXPECT_EQ(sleeper.sleep_for(60s), Wake::Elapsed);
    // A negative duration is clamped to zero and still recorded; the largest possible one, next,
    // is cut to 365 days.
    EXPECT_EQ(sleeper.sleep_for(-5s), Wake::Elapsed);
    EXPECT_EQ(sleeper.sleep_for(std::chrono::nanoseconds::max()), Wake::Elapsed);

    auto year = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::hours(24 * 365));
    EXPECT_EQ(clock->sleeps(), (std::vector<std::chrono::nanoseconds>{1500ms, 60s, 0s, year}));
    // The 10 s from advance() count towards the time but are missing from the recorded sleeps.
    EXPECT_EQ(clock->now() - SteadyTime{}, 1500ms + 10s + 60s + year);
    EXPECT_EQ(clock->wall_now(), WallTime{} + std::chrono::hours(100) + 1500ms + 10s + 60s + year);
}

TEST(TaskSleeper, StopWakesACurrentSleepAndCutsEveryLaterOne)
{
    Sleeper sleeper(std::make_shared<SystemClock>());
    auto sleeping = std::async(std::launch::async, [&] { return sleeper.sleep_for(std::chrono::hours(1)); });
    // Gives the other thread time to enter its wait. Should it be late, the sleep still returns
    // Stopped, because the flag stays set.
    std::this_thread::sleep_for(20ms);
    sleeper.stop();
    EXPECT_EQ(sleeping.get(), Wake::Stopped);
    EXPECT_TRUE(sleeper.stopped());
    EXPECT_EQ(sleeper.sleep_for(std::chrono::hours(1)), Wake::Stopped);

    auto clock = std::make_shared<ManualClock>();
    Sleeper manual(clock);
    manual.stop();
    EXPECT_EQ(manual.sleep_for(1s), Wake::Stopped);
    // The stop is seen before the manual clock records anything.
    EXPECT_TRUE(clock->sleeps().empty());
}

} // namespace
} // namespace kesto_tasks
