#pragma once

// Programs a test starts and stops itself: tools found on PATH, children killed and reaped at scope
// end, and an Xvfb display of its own.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace test_support {

// True under CI=true, where a missing tool fails a test instead of skipping it.
bool on_ci();

// The full path of `name` on PATH, when it is there and executable.
std::optional<std::string> find_program(const std::string& name);

// A started child, killed and reaped at scope end if still running.
struct Child {
    pid_t pid = -1;
    Child() = default;
    explicit Child(pid_t started) : pid(started) {}
    Child(Child&& other) noexcept : pid(other.pid) { other.pid = -1; }
    Child& operator=(Child&& other) noexcept;
    ~Child();
    // The exit code after `signal`; a child that has not ended within `timeout` is killed and gives none.
    std::optional<int> stop(int signal, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // The same with `signal` sent to one thread of the child, as the kernel may deliver it: the first
    // of `threads` still there. None at once when none is.
    std::optional<int> stop_through(const std::vector<pid_t>& threads, int signal,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(30));

private:
    std::optional<int> wait_end(std::chrono::milliseconds timeout);
};

// Starts `args[0]` with the current environment; `fd3` becomes the child's descriptor 3. -1 on failure.
pid_t spawn(const std::vector<std::string>& args, std::optional<int> fd3 = std::nullopt);

// The threads of a running child, its main one aside, that do not block `signal`.
std::vector<pid_t> threads_taking(pid_t pid, int signal);

// A running child's CPU time so far in seconds (all its threads), from /proc; none once it is gone.
std::optional<double> process_cpu_seconds(pid_t pid);

// Runs a tool to its end and answers what it printed (or why it could not run).
std::string tool(const std::string& program, std::vector<std::string> args);

// An X server of the test's own on a free display; DISPLAY is left to the caller.
class XvfbDisplay {
public:
    // Starts Xvfb with one screen of `width` x `height`; `name()` is empty when it did not start.
    XvfbDisplay(const std::string& xvfb, int width, int height);
    const std::string& name() const { return name_; }

private:
    Child server_;
    std::string name_;
};

} // namespace test_support
