/*
 * Runs a thread that takes one hand-over from watch(), polls its descriptors outside the lock,
 * calls on_ready_ once and then waits for the next hand-over. mutex_ guards the handed data, the
 * round count and the stop flag.
 */
#include "pump_watch.hpp"

#include <kesto_runtime/thread.hpp>

#include <cerrno>

namespace kesto_bus {

PumpWatch::PumpWatch(GMainContext* context, void (*on_ready)())
    : context_(context), on_ready_(on_ready), thread_(kesto_runtime::spawn_named("kesto-bus-watch", [this] { run(); }))
{
}

PumpWatch::~PumpWatch()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // The thread may be blocked on the condition or in the poll, so both are woken before the
    // join.
    handed_.notify_all();
    // Ends a poll of the context's descriptors, among which is its own wake-up.
    g_main_context_wakeup(context_);
    thread_.join();
}

void PumpWatch::watch(std::vector<GPollFD> fds, gint timeout_ms)
{
    {
        std::lock_guard lock(mutex_);
        fds_ = std::move(fds);
        timeout_ms_ = timeout_ms;
        ++round_;
    }
    handed_.notify_all();
}

void PumpWatch::run()
{
    for (std::uint64_t seen = 0;;) {
        std::vector<GPollFD> fds;
        gint timeout_ms = -1;
        {
            std::unique_lock lock(mutex_);
            handed_.wait(lock, [&] { return stopping_ || round_ != seen; });
            if (stopping_) break;
            seen = round_;
            fds = fds_;
            timeout_ms = timeout_ms_;
        }
        int ready = 0;
        do {
            ready = g_poll(fds.data(), guint(fds.size()), timeout_ms);
        } while (ready < 0 && errno == EINTR);
        {
            std::lock_guard lock(mutex_);
            // Keeps the destructor's wake-up from being told as work.
            if (stopping_) break;
        }
        // Called without the lock, so the callback may wait for a pump that calls watch().
        on_ready_();
    }
}

} // namespace kesto_bus
