#pragma once

// A session bus of a test's own, so that what it publishes there meets no other program.

namespace test_support {

// Runs the current test again inside `dbus-run-session`, with `marker` set in its environment, and
// reports that run's outcome. A test starts with
// `if (!std::getenv(marker)) return test_support::run_on_private_bus(marker);`.
void run_on_private_bus(const char* marker);

} // namespace test_support
