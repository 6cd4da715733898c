#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace kesto_tasks {

using SteadyTime = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;

// Time as the tasks see it; tests swap in a ManualClock so that retries and caches run instantly.
class Clock {
public:
    virtual ~Clock() = default;

    virtual SteadyTime now() const = 0;
    virtual WallTime wall_now() const = 0;

    // Waits on `wake` until `deadline` passes on this clock or `stopped` holds. The caller holds
    // `lock`, which guards whatever `stopped` reads.
    virtual void wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, SteadyTime deadline,
                            const std::function<bool()>& stopped) = 0;
};

class SystemClock final : public Clock {
public:
    SteadyTime now() const override { return std::chrono::steady_clock::now(); }
    WallTime wall_now() const override { return std::chrono::system_clock::now(); }
    void wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, SteadyTime deadline,
                    const std::function<bool()>& stopped) override;
};

// Virtual time: it moves only when advanced or when someone sleeps on it, and a sleep returns at
// once with the clock moved to its deadline (every sleep is recorded).
class ManualClock final : public Clock {
public:
    explicit ManualClock(WallTime wall_start = WallTime{});

    SteadyTime now() const override;
    WallTime wall_now() const override;
    void wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, SteadyTime deadline,
                    const std::function<bool()>& stopped) override;

    void advance(std::chrono::nanoseconds by);
    std::vector<std::chrono::nanoseconds> sleeps() const;

private:
    mutable std::mutex mutex_;
    std::chrono::nanoseconds elapsed_{0};
    WallTime wall_start_;
    std::vector<std::chrono::nanoseconds> sleeps_;
};

} // namespace kesto_tasks
