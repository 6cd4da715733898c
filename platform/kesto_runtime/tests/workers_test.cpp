/*
 * Runs one worker that heeds the stop and one that ignores it, then calls `stop_all` twice: with a
 * grace the busy worker outlasts, and again after releasing it.
 */
#include "kesto_runtime/workers.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace kesto_runtime {
namespace {

using namespace std::chrono_literals;

// One test: the end of the process, once begun, stays begun.
TEST(Workers, TheEndStopsWorkersThatListenAndWaitsOnlyTheGraceForOthers)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> listener_saw_end = false;
    std::atomic<int> finished = 0;
    workers::spawn("listener", [&] {
        std::stop_token end = workers::ending();
        std::promise<void> woken;
        // If the stop was requested before this line, the callback runs right here, so the wait
        // below cannot miss it.
        std::stop_callback on_end(end, [&] { woken.set_value(); });
        woken.get_future().wait();
        listener_saw_end = end.stop_requested();
        ++finished;
    });
    workers::spawn("busy", [&, released] {
        released.wait();
        ++finished;
    });

    EXPECT_FALSE(workers::stop_all(50ms)) << "a worker inside a long call still runs";
    EXPECT_TRUE(workers::ending().stop_requested());
    release.set_value();
    EXPECT_TRUE(workers::stop_all(10s));
    EXPECT_TRUE(listener_saw_end);
    // A worker is counted out only after its body returns, so a true `stop_all` means both
    // increments are done.
    EXPECT_EQ(finished, 2);
}

} // namespace
} // namespace kesto_runtime
