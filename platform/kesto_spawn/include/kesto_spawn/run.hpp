#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace kesto_spawn {

struct ExitStatus {
    std::optional<int> code; // absent when a signal ended the process
    int signal = 0;

    bool success() const { return code == 0; }
};

struct Output {
    ExitStatus status;
    std::string stdout_bytes;
    std::string stderr_bytes;
};

struct SpawnError {
    enum class Kind { NotRunnable, TimedOut, Stopped, OutputTooLarge, InvalidArgument, System };

    Kind kind;
    std::string detail;

    // "not runnable: yt-dlp: No such file or directory", "timed out after 3000 ms", ...
    std::string text() const;
};

struct Limits {
    std::size_t output_cap;            // per stream, in bytes
    std::chrono::milliseconds timeout; // from start to reaped exit
};

// Runs `program` (looked up on PATH unless it holds a '/') with `args` passed verbatim, no shell,
// standard input from /dev/null, in a process group of its own. When the cap or the time-out is
// hit, or `stop` is requested, the whole group is killed with SIGKILL and the child reaped before
// the error returns. When the child exits, what is left of its group is killed too: a background
// process holding the output open cannot keep the call waiting.
std::expected<Output, SpawnError> run(std::string_view program, const std::vector<std::string>& args, Limits limits,
                                      std::stop_token stop = {});

// Kills the process group of every `run` still waiting, in any thread (each then returns the
// status of its killed child). A program calls it on the way out: a child left running, and what
// it started, would outlive it.
void stop_all_runs();

} // namespace kesto_spawn
