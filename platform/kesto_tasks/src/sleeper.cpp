/*
 * Sleeps by handing the clock a deadline and a stop check, both tied to one mutex and condition
 * variable.
 */
#include "kesto_tasks/sleeper.hpp"

#include <algorithm>
#include <utility>

namespace kesto_tasks {

Sleeper::Sleeper(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}

Wake Sleeper::sleep_for(std::chrono::nanoseconds duration)
{
    // Caller-supplied durations are clamped so that the deadline cannot overflow.
    constexpr std::chrono::nanoseconds longest = std::chrono::hours(24 * 365);
    duration = std::clamp(duration, std::chrono::nanoseconds{0}, longest);
    auto deadline = clock_->now() + std::chrono::duration_cast<SteadyTime::duration>(duration);
    std::unique_lock lock(mutex_);
    clock_->wait_until(lock, wake_, deadline, [this] { return stopped_; });
    // Read with the lock still held; a stop wins even when the deadline has passed too.
    return stopped_ ? Wake::Stopped : Wake::Elapsed;
}

void Sleeper::stop()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so a sleeper between its check and its wait cannot miss the
        // notification.
        stopped_ = true;
    }
    wake_.notify_all();
}

bool Sleeper::stopped() const
{
    std::lock_guard lock(mutex_);
    return stopped_;
}

} // namespace kesto_tasks
