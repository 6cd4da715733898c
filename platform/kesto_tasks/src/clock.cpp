/*
 * Implements the system clock's wait on the condition variable and a virtual clock whose waits
 * move time forward instead of blocking.
 */
#include "kesto_tasks/clock.hpp"

namespace kesto_tasks {

void SystemClock::wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, SteadyTime deadline,
                             const std::function<bool()>& stopped)
{
    // The predicate is tested before waiting and after each wake-up, so spurious wake-ups do not
    // end the wait early.
    wake.wait_until(lock, deadline, stopped);
}

ManualClock::ManualClock(WallTime wall_start) : wall_start_(wall_start) {}

SteadyTime ManualClock::now() const
{
    std::lock_guard lock(mutex_);
    return SteadyTime{} + std::chrono::duration_cast<SteadyTime::duration>(elapsed_);
}

WallTime ManualClock::wall_now() const
{
    std::lock_guard lock(mutex_);
    return wall_start_ + std::chrono::duration_cast<WallTime::duration>(elapsed_);
}

void ManualClock::wait_until(std::unique_lock<std::mutex>&, std::condition_variable&, SteadyTime deadline,
                             const std::function<bool()>& stopped)
{
    // Checked first, so that a stopped sleep neither moves time nor gets recorded.
    if (stopped()) return;
    std::lock_guard lock(mutex_);
    auto target = deadline - SteadyTime{};
    // A deadline already passed counts as a zero sleep: with 7 s elapsed and a deadline at 5 s, 0
    // is recorded and time stays at 7 s.
    auto slept = target > elapsed_ ? target - elapsed_ : std::chrono::nanoseconds{0};
    sleeps_.push_back(slept);
    elapsed_ += slept;
}

void ManualClock::advance(std::chrono::nanoseconds by)
{
    std::lock_guard lock(mutex_);
    elapsed_ += by;
}

std::vector<std::chrono::nanoseconds> ManualClock::sleeps() const
{
    std::lock_guard lock(mutex_);
    return sleeps_;
}

} // namespace kesto_tasks
