/*
 * Checks the worker pool's promises about concurrency, shutdown, failing tasks and destruction
 * from inside a task. Latches and promises fix the order of events between the test thread and the
 * workers, so the outcomes do not hang on timing. Pools of one worker are used where a task must
 * stay queued or must run on the same thread as the one before it.
 */
#include "kesto_tasks/runtime.hpp"

#include <kesto_runtime/thread.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kesto_tasks {
namespace {

using namespace std::chrono_literals;

RuntimeOptions pool(std::size_t workers, std::string name = "kesto-tasks")
{
    RuntimeOptions options;
    options.workers = workers;
    options.name = std::move(name);
    return options;
}

TEST(TaskRuntime, RunsTasksConcurrentlyOnItsNamedWorkers)
{
    Runtime runtime(pool(2, "ambro-skelda"));
    EXPECT_EQ(runtime.worker_count(), 2u);

    // Each task waits for the other: this only finishes when both workers run at once.
    std::latch both(2);
    std::mutex mutex;
    std::set<std::string> names;
    std::promise<void> done[2];
    for (auto& promise : done) {
        ASSERT_TRUE(runtime.spawn([&] {
            both.arrive_and_wait();
            {
                std::lock_guard lock(mutex);
                names.insert(kesto_runtime::current_thread_name());
            }
            promise.set_value();
        }));
    }
    for (auto& promise : done) promise.get_future().wait();
    EXPECT_EQ(names, (std::set<std::string>{"ambro-skelda-0", "ambro-skelda-1"}));
}

TEST(TaskRuntime, ShutdownsAtOnceAllReturnAfterTheJoin)
{
    Runtime runtime(pool(2));
    std::latch running(2);
    std::latch release(1);
    std::atomic<int> finished = 0;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(runtime.spawn([&] {
            running.count_down();
            release.wait();
            ++finished;
        }));
    }
    // Both workers are now held inside a task, so none of the shutdown calls below can finish
    // joining until release opens.
    running.wait();
    std::vector<std::future<int>> callers;
    for (int i = 0; i < 4; ++i) {
        callers.push_back(std::async(std::launch::async, [&] {
            // The count is read right after shutdown() returns. A caller that came back before the
            // join could see fewer than 2.
            runtime.shutdown();
            return finished.load();
        }));
    }
    release.count_down();
    for (auto& caller : callers) EXPECT_EQ(caller.get(), 2);
}

TEST(TaskRuntime, ShutdownFromATaskLeavesTheJoinToTheOwner)
{
    auto runtime = std::make_unique<Runtime>(pool(1));
    std::latch shut(1);
    std::latch release(1);
    // A plain bool is enough, since it is read only after the destructor has joined the worker
    // that writes it.
    bool finished = false;
    // The task uses a raw pointer because reset() empties the unique_ptr before the destructor
    // waits for this task.
    ASSERT_TRUE(runtime->spawn([&, raw = runtime.get()] {
        raw->shutdown();
        EXPECT_TRUE(raw->stop_token().stop_requested());
        shut.count_down();
        release.wait();
        finished = true;
    }));
    // Getting past this shows that shutdown() returned inside the task instead of trying to join
    // its own thread.
    shut.wait();
    // Needs its own thread, as this one is about to block in reset() until the task ends.
    std::thread releaser([&] { release.count_down(); });
    runtime.reset(); // must wait for the task that asked for the stop
    EXPECT_TRUE(finished);
    releaser.join();
}

TEST(TaskRuntime, ShutdownWakesSleepersAndRefusesNewTasks)
{
    Runtime runtime(pool(1));
    std::promise<void> sleeping;
    std::promise<Wake> woke;
    ASSERT_TRUE(runtime.spawn([&] {
        sleeping.set_value();
        woke.set_value(runtime.sleeper().sleep_for(std::chrono::hours(1)));
    }));
    bool queued_ran = false;
    // The only worker is taken by the sleeping task, so this one is still queued when shutdown
    // begins and must be dropped.
    ASSERT_TRUE(runtime.spawn([&] { queued_ran = true; }));
    // The first task must have started, or shutdown would drop it too and woke would never get a
    // value. Whether it has reached the sleep yet does not matter, because a stopped sleeper also
    // ends later sleeps.
    sleeping.get_future().wait();

    auto token = runtime.stop_token();
    runtime.shutdown();

    EXPECT_EQ(woke.get_future().get(), Wake::Stopped);
    EXPECT_FALSE(queued_ran);
    EXPECT_TRUE(token.stop_requested());
    EXPECT_FALSE(runtime.spawn([] {}));
}

TEST(TaskRuntime, AThrowingTaskDoesNotTakeItsWorkerDown)
{
    Runtime runtime(pool(1));
    ASSERT_TRUE(runtime.spawn([] { throw std::runtime_error("boom"); }));
    std::promise<void> after;
    // With one worker, this task can only run if that thread survived the exception.
    ASSERT_TRUE(runtime.spawn([&] { after.set_value(); }));
    EXPECT_EQ(after.get_future().wait_for(10s), std::future_status::ready);
}

TEST(TaskRuntime, ATaskMayDestroyItsOwnRuntime)
{
    auto runtime = std::make_unique<Runtime>(pool(1));
    std::promise<void> done;
    Runtime* raw = runtime.get();
    std::unique_ptr<Runtime> owned = std::move(runtime);
    ASSERT_TRUE(raw->spawn([&] {
        // Runs the destructor on the worker itself, which detaches instead of joining. The promise
        // lives in the test's frame, so it can still be set after the runtime is gone.
        owned.reset();
        done.set_value();
    }));
    EXPECT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
}

} // namespace
} // namespace kesto_tasks
