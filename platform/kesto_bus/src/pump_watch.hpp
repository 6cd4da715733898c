#pragma once

// A thread that watches a bus's dispatch context between pumps and tells when work waits there.

#include <gio/gio.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace kesto_bus {

class PumpWatch {
public:
    // `context` outlives the watch.
    PumpWatch(GMainContext* context, void (*on_ready)());
    PumpWatch(const PumpWatch&) = delete;
    PumpWatch& operator=(const PumpWatch&) = delete;
    ~PumpWatch();

    // What a pump left to watch: the descriptors and time-out of the context's last query, made
    // after a poll that found nothing. Whatever is queued later signals one of them (the context
    // polls without an owner), so it is told.
    void watch(std::vector<GPollFD> fds, gint timeout_ms);

private:
    void run();

    GMainContext* context_;
    void (*on_ready_)();
    std::mutex mutex_;
    std::condition_variable handed_;
    std::vector<GPollFD> fds_;
    gint timeout_ms_ = -1;
    // Counts the hand-overs: after telling, the thread waits for the next one.
    std::uint64_t round_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace kesto_bus
