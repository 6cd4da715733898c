#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace kesto_runtime {

// The kernel keeps at most 15 bytes of a thread name; cut at a UTF-8 boundary.
std::string os_thread_name(std::string_view logical_name);

// Starts a thread whose OS name is the cut name and whose logical name (for logs) is whole.
std::thread spawn_named(std::string name, std::function<void()> body);

// The logical name of the calling thread; empty for threads not started by spawn_named.
const std::string& current_thread_name();

} // namespace kesto_runtime
