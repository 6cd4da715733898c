#pragma once

#include "kesto_tasks/clock.hpp"
#include "kesto_tasks/sleeper.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace kesto_tasks {

struct RuntimeOptions {
    std::size_t workers = 2;
    std::string name = "kesto-tasks"; // worker threads are "<name>-<n>"
    std::shared_ptr<Clock> clock;     // the system clock when empty
};

// A fixed pool of worker threads for detached tasks. Asynchronous client calls are plain blocking
// calls here: a task that waits on the network holds its worker, and shutdown ends such waits
// through the stop token (transfers) and the sleeper (back-off delays).
class Runtime {
public:
    explicit Runtime(RuntimeOptions options = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Queues a detached task; false once the runtime is shut down. A task that throws is logged.
    bool spawn(std::function<void()> task);

    // Runs a call to completion on the calling thread, which waits for it either way.
    template <class F>
    std::invoke_result_t<F&> block_on(F&& call)
    {
        return std::invoke(call);
    }

    // Stops the token, wakes every sleeper, drops queued tasks and joins the workers. Idempotent,
    // and callers at once all return after the join. From inside a task it only requests the stop:
    // a worker cannot join itself, and the outside caller that joins must still wait for that task.
    void shutdown();

    Sleeper& sleeper() { return *sleeper_; }
    const std::shared_ptr<Clock>& clock() const { return clock_; }
    std::stop_token stop_token() const { return stop_.get_token(); }
    std::size_t worker_count() const { return workers_.size(); }

private:
    struct Queue;
    static void work(const std::shared_ptr<Queue>& queue, std::stop_token stop);
    void request_stop();
    bool on_worker() const;

    std::shared_ptr<Clock> clock_;
    std::shared_ptr<Sleeper> sleeper_;
    std::stop_source stop_;
    std::shared_ptr<Queue> queue_;
    std::vector<std::thread> workers_;
    std::vector<std::thread::id> worker_ids_; // read without the lock while another caller joins
    std::mutex join_mutex_;
};

} // namespace kesto_tasks
