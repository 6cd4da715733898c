/*
 * Counts detached threads in one registry. `spawn` raises the count, each thread lowers it once
 * its body returns, and `stop_all` requests the stop, then waits until the count is zero or the
 * grace runs out.
 */
#include "kesto_runtime/workers.hpp"

#include "kesto_runtime/thread.hpp"

#include <condition_variable>
#include <mutex>

namespace kesto_runtime::workers {
namespace {

struct Registry {
    std::stop_source ending;
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
};

// Never destroyed: a worker that outlives the grace still counts itself out after exit began.
Registry& registry()
{
    static auto* shared = new Registry;
    return *shared;
}

} // namespace

std::stop_token ending() { return registry().ending.get_token(); }

void spawn(std::string name, std::function<void()> body)
{
    Registry& shared = registry();
    {
        std::lock_guard lock(shared.mutex);
        // Counted before the thread starts; otherwise a `stop_all` in between could see zero and
        // return too early.
        ++shared.running;
    }
    auto counted = [&shared, body = std::move(body)] {
        body();
        std::lock_guard lock(shared.mutex);
        if (--shared.running == 0) shared.idle.notify_all();
    };
    try {
        spawn_named(std::move(name), std::move(counted)).detach();
    } catch (...) {
        // No thread started, so nothing else would lower the count and `stop_all` would wait out
        // its whole grace.
        std::lock_guard lock(shared.mutex);
        --shared.running;
        throw;
    }
}

bool stop_all(std::chrono::milliseconds grace)
{
    Registry& shared = registry();
    shared.ending.request_stop();
    std::unique_lock lock(shared.mutex);
    // The condition is tested before sleeping, so without workers this returns true at once.
    return shared.idle.wait_for(lock, grace, [&] { return shared.running == 0; });
}

} // namespace kesto_runtime::workers
