#pragma once

#include "kesto_tasks/clock.hpp"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace kesto_tasks {

enum class Wake { Elapsed, Stopped };

// A sleep that shutdown can cut short: once stopped, every current and later sleep returns Stopped.
class Sleeper {
public:
    explicit Sleeper(std::shared_ptr<Clock> clock);

    Wake sleep_for(std::chrono::nanoseconds duration);
    void stop();
    bool stopped() const;

private:
    std::shared_ptr<Clock> clock_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
};

} // namespace kesto_tasks
