/*
 * Runs queued tasks on a fixed set of threads. spawn() sends a task into a channel, and each
 * worker loops in work() until the channel yields nothing more. Shutdown and the destructor both
 * go through request_stop(), which closes the sending side, and then join under join_mutex_;
 * sender_mutex guards the sender on its own.
 */
#include "kesto_tasks/runtime.hpp"

#include <kesto_runtime/channel.hpp>
#include <kesto_runtime/log.hpp>
#include <kesto_runtime/thread.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>

namespace kesto_tasks {

using Task = std::function<void()>;

// Shared with the workers, so that a worker which outlives the Runtime (it ran the destructor
// itself) still has a queue to look at.
struct Runtime::Queue {
    explicit Queue(kesto_runtime::ChannelEnds<Task> ends)
        : sender(std::move(ends.sender)), receiver(std::move(ends.receiver))
    {
    }

    std::mutex sender_mutex;
    std::optional<kesto_runtime::Sender<Task>> sender;
    kesto_runtime::Receiver<Task> receiver;
    kesto_runtime::log::Logger logger{"kesto_tasks"};
};

void Runtime::work(const std::shared_ptr<Queue>& queue, std::stop_token stop)
{
    while (auto task = queue->receiver.recv()) {
        if (stop.stop_requested()) continue; // drain without running: the runtime is going away
        // An exception leaving a thread's function would terminate the process.
        try {
            (*task)();
        } catch (const std::exception& error) {
            queue->logger.error("task failed", {kesto_runtime::log::field("error", error.what())});
        } catch (...) {
            queue->logger.error("task failed", {kesto_runtime::log::field("error", "unknown exception")});
        }
    }
}

Runtime::Runtime(RuntimeOptions options)
    : clock_(options.clock ? std::move(options.clock) : std::make_shared<SystemClock>()),
      sleeper_(std::make_shared<Sleeper>(clock_)),
      queue_(std::make_shared<Queue>(kesto_runtime::UnboundedChannel<Task>::open()))
{
    // Zero workers would leave tasks queued forever, so at least one is started.
    std::size_t count = std::max<std::size_t>(options.workers, 1);
    workers_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        workers_.push_back(kesto_runtime::spawn_named(
            fmt::format("{}-{}", options.name, i), [queue = queue_, stop = stop_.get_token()] { work(queue, stop); }));
        worker_ids_.push_back(workers_.back().get_id());
    }
}

Runtime::~Runtime()
{
    request_stop();
    std::lock_guard lock(join_mutex_);
    for (auto& worker : workers_) {
        // Workers already joined by shutdown() are passed over.
        if (!worker.joinable()) continue;
        if (worker.get_id() == std::this_thread::get_id()) {
            worker.detach(); // destroyed by one of its own tasks: this worker ends after the task
        } else {
            worker.join();
        }
    }
}

bool Runtime::spawn(std::function<void()> task)
{
    // Held across the check and the send, so request_stop() cannot drop the sender in between.
    std::lock_guard lock(queue_->sender_mutex);
    if (!queue_->sender || stop_.stop_requested()) return false;
    return queue_->sender->try_send(std::move(task)).has_value();
}

void Runtime::request_stop()
{
    // The token is set before the sender goes, so workers skip what is still queued instead of
    // running it.
    stop_.request_stop();
    sleeper_->stop();
    std::lock_guard lock(queue_->sender_mutex);
    queue_->sender.reset();
}

bool Runtime::on_worker() const
{
    return std::ranges::find(worker_ids_, std::this_thread::get_id()) != worker_ids_.end();
}

void Runtime::shutdown()
{
    request_stop();
    // Must come before join_mutex_ is taken: a caller holding that mutex may be waiting for this
    // very task, and both would hang.
    if (on_worker()) return;
    // A second caller blocks here until the first has joined everything, then finds nothing
    // joinable.
    std::lock_guard lock(join_mutex_);
    for (auto& worker : workers_) {
        if (worker.joinable()) worker.join();
    }
}

} // namespace kesto_tasks
