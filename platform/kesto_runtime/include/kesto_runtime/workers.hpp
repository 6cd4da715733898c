#pragma once

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>

// Threads the process waits for before it ends. A worker still inside a library when `main`
// returns runs on while that library's finalizers free what it is using; the process first asks
// its workers to stop and waits for them, a bounded time.
namespace kesto_runtime::workers {

// Stopped once the process begins to end; long calls (network transfers) give up when it is.
std::stop_token ending();

// Starts a named thread (see spawn_named) that `stop_all` waits for. Throws std::system_error
// when no thread can be started.
void spawn(std::string name, std::function<void()> body);

// Stops `ending()` and waits up to `grace` for every worker to return; false when some still run.
bool stop_all(std::chrono::milliseconds grace);

} // namespace kesto_runtime::workers
