/*
 * Starts real programs through run() and checks the status, the captured output or the error kind
 * that comes back. Several tests also look for leftovers: no_children_left() covers direct
 * children of this process, while process_gone() covers grandchildren, whose pids the shell
 * scripts write to files. The sleeps in the scripts outlast the expected duration of a run, so a
 * run that merely waited would show up as a wrong result or a missed deadline. The tests need a
 * Unix shell and a mounted /proc.
 */
#include "kesto_spawn/run.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <stop_token>
#include <thread>

namespace kesto_spawn {
namespace {

using namespace std::chrono_literals;

// A cap of 1048576 bytes and 10 s, for tests in which neither limit is meant to be reached.
constexpr Limits generous{1 << 20, 10s};

// No child of this test process is left, running or zombie.
bool no_children_left()
{
    // With WNOHANG, waitpid gives 0 while children exist but none has ended, and a pid when it
    // reaps a zombie; both count as a child left. Only -1 with ECHILD means there is none. A
    // zombie found here is reaped by the check itself, so a second call could answer differently.
    int raw = 0;
    return ::waitpid(-1, &raw, WNOHANG) < 0 && errno == ECHILD;
}

// Polls /proc up to 100 times, 10 ms apart, so about one second in all. A grandchild cannot be
// checked with waitpid, which only sees direct children.
bool process_gone(pid_t pid)
{
    for (int i = 0; i < 100; ++i) {
        std::ifstream stat(fmt::format("/proc/{}/stat", pid));
        std::string line;
        // Once the pid has no process, its stat file cannot be opened or read and getline fails.
        if (!std::getline(stat, line)) return true;
        // A dead grandchild waits for the system's reaper; a zombie no longer holds anything.
        auto state = line.find(") ");
        // The state letter follows the name in parentheses. In "123 (sleep) Z 1" the match is at
        // index 10, so index 12 holds the Z.
        if (state != std::string::npos && line[state + 2] == 'Z') return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(SpawnRun, ArgumentsArriveVerbatim)
{
    const std::vector<std::string> tricky = {"two words",
                                             "\"double\" and 'single'",
                                             "$(touch /tmp/kesto-spawn-pwned)",
                                             "`id`",
                                             "line\nbreak",
                                             "*",
                                             "",
                                             "back\\slash",
                                             "semi;colon && |pipe",
                                             "caf\xC3\xA9"};
    // The printf program receives %s\0 and reuses that format for each further argument, so every
    // argument comes back followed by a NUL. NUL is the one byte an argument cannot contain, which
    // makes the split below unambiguous, and the empty argument still shows up as an empty piece.
    std::vector<std::string> args = {"%s\\0"};
    args.insert(args.end(), tricky.begin(), tricky.end());

    auto result = run("printf", args, generous);
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_TRUE(result->status.success());

    std::vector<std::string> seen;
    std::string_view out = result->stdout_bytes;
    while (!out.empty()) {
        auto end = out.find('\0');
        // This must end the test on failure: with end at npos, end + 1 wraps to 0, nothing would
        // be removed and the loop would never finish.
        ASSERT_NE(end, std::string_view::npos);
        seen.emplace_back(out.substr(0, end));
        out.remove_prefix(end + 1);
    }
    EXPECT_EQ(seen, tricky);
    // The file would exist if a shell had expanded the third argument.
    EXPECT_FALSE(std::filesystem::exists("/tmp/kesto-spawn-pwned"));
}

TEST(SpawnRun, ReportsExitStatusAndBothStreams)
{
    // More stderr than a pipe buffer holds: both streams must be read while the child runs.
    auto result = run("sh", {"-c", "head -c 300000 /dev/zero >&2; printf out; exit 3"}, generous);
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(result->status.code, 3);
    EXPECT_FALSE(result->status.success());
    EXPECT_EQ(result->stdout_bytes, "out");
    EXPECT_EQ(result->stderr_bytes.size(), 300000u);

    // $$ is the shell's own pid, so the program that run() started dies by a signal and has no
    // exit code to report.
    auto killed = run("sh", {"-c", "kill -9 $$"}, generous);
    ASSERT_TRUE(killed) << killed.error().text();
    EXPECT_FALSE(killed->status.code.has_value());
    EXPECT_EQ(killed->status.signal, 9);
    EXPECT_TRUE(no_children_left());
}

TEST(SpawnRun, StandardInputIsEmpty)
{
    // Without arguments cat copies its standard input until end of file. An inherited open
    // terminal would keep it waiting until the time-out, and the run would fail.
    auto result = run("cat", {}, generous);
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(result->stdout_bytes, "");
}

TEST(SpawnRun, OutputCapIsInclusive)
{
    struct Case {
        const char* bytes;
        const char* redirect;
        bool fits;
    };
    // 4096 bytes are exactly the cap and fit; 4097 are one too many, tried on stdout and then on
    // stderr. The trailing sleep keeps the shell alive, so the overflow must be noticed while the
    // child still runs. The limit is 1 s where the time-out is the expected end, and 20 s
    // otherwise, so that an overflow is not mistaken for a time-out.
    for (auto c : {Case{"4096", "", true}, Case{"4097", "", false}, Case{"4097", ">&2", false}}) {
        auto result = run("sh", {"-c", fmt::format("head -c {} /dev/zero {}; sleep 30", c.bytes, c.redirect)},
                          Limits{4096, c.fits ? 1s : 20s});
        SCOPED_TRACE(fmt::format("{} bytes {}", c.bytes, c.redirect));
        if (c.fits) {
            // Fits the cap, then the sleep runs into the time-out.
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().kind, SpawnError::Kind::TimedOut);
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().kind, SpawnError::Kind::OutputTooLarge);
            EXPECT_EQ(result.error().text(), "output exceeded the cap of 4096 bytes");
        }
    }
    EXPECT_TRUE(no_children_left());
}

TEST(SpawnRun, TimeOutKillsTheWholeGroupInTime)
{
    auto start = std::chrono::steady_clock::now();
    auto result = run("sh", {"-c", "sleep 30"}, Limits{1 << 20, 400ms});
    auto elapsed = std::chrono::steady_clock::now() - start;

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, SpawnError::Kind::TimedOut);
    EXPECT_EQ(result.error().text(), "timed out after 400 ms");
    // A runner that waited for the group would take the whole 30 s.
    EXPECT_LT(elapsed, 400ms + 5s);
    EXPECT_TRUE(no_children_left());
}

TEST(SpawnRun, WhatTheLeaderLeavesBehindIsKilledWhenItExits)
{
    // The pid in the name keeps test processes running side by side apart; a file left under the
    // same name is removed so that a stale pid cannot be read.
    auto pid_file = std::filesystem::temp_directory_path() / fmt::format("kesto-spawn-{}", ::getpid());
    std::filesystem::remove(pid_file);
    // The background sleeper holds stdout open: a runner that waited for the pipes to close
    // would run into the time-out.
    auto result = run("sh", {"-c", fmt::format("sleep 30 & echo $! > '{}'; echo done; exit 3", pid_file.string())},
                      Limits{1 << 20, 20s});
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(result->status.code, 3);
    EXPECT_EQ(result->stdout_bytes, "done\n");
    EXPECT_TRUE(no_children_left());
    std::ifstream in(pid_file);
    // Stays 0 or is set to 0 when the file is missing or holds no number, which the next check
    // catches before /proc is searched.
    pid_t grandchild = 0;
    in >> grandchild;
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(process_gone(grandchild));
    std::filesystem::remove(pid_file);
}

TEST(SpawnRun, AStopRequestEndsTheRunAtOnce)
{
    std::stop_source stop;
    // The run blocks, so it goes on its own thread while this one requests the stop. The request
    // may arrive before run() begins or while the child sleeps; the expected result is Stopped in
    // both cases.
    auto pending = std::async(std::launch::async, [&] {
        return run("sh", {"-c", "echo started; sleep 30"}, Limits{1 << 20, 30s}, stop.get_token());
    });
    stop.request_stop();
    // A runner that ignored the stop would take the whole 30 s time-out.
    ASSERT_EQ(pending.wait_for(10s), std::future_status::ready);
    auto result = pending.get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, SpawnError::Kind::Stopped);
    EXPECT_TRUE(no_children_left());

    // With the stop requested beforehand, even a program that would succeed at once gives Stopped.
    std::stop_source already;
    already.request_stop();
    auto refused = run("true", {}, generous, already.get_token());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, SpawnError::Kind::Stopped);
}

TEST(SpawnRun, StoppingAllRunsKillsEveryGroupStillRunning)
{
    auto folder = std::filesystem::temp_directory_path() / fmt::format("kesto-spawn-all-{}", ::getpid());
    std::filesystem::create_directories(folder);
    auto start = [&](int n) {
        auto pid_file = folder / std::to_string(n);
        // pid_file is captured by value because start() may have returned, and its local gone,
        // before the new thread reads it.
        return std::async(std::launch::async, [pid_file] {
            // The pid is written to a temporary name and then renamed, so once the final name
            // exists its content is complete. The closing wait keeps the shell alive beside its
            // sleeper until the group is killed.
            return run("sh",
                       {"-c", fmt::format("sleep 30 & echo $! > '{}.tmp'; mv '{}.tmp' '{}'; wait", pid_file.string(),
                                          pid_file.string(), pid_file.string())},
                       Limits{1 << 20, 60s});
        });
    };
    auto first = start(1);
    auto second = start(2);
    std::vector<pid_t> sleepers;
    for (int n : {1, 2}) {
        auto pid_file = folder / std::to_string(n);
        // Waits up to 1000 times 10 ms, about 10 s, for each file. Both sleepers must be running
        // before stop_all_runs() is called, or there might be no group yet to kill.
        for (int i = 0; i < 1000 && !std::filesystem::exists(pid_file); ++i) std::this_thread::sleep_for(10ms);
        std::ifstream in(pid_file);
        pid_t pid = 0;
        in >> pid;
        ASSERT_GT(pid, 0);
        sleepers.push_back(pid);
    }
    stop_all_runs();
    // Runs left alone would take the 30 s of their sleepers.
    for (auto* pending : {&first, &second}) {
        ASSERT_EQ(pending->wait_for(10s), std::future_status::ready);
        auto result = pending->get();
        // Unlike a stop token, which ends a run with the error Stopped, this gives an ordinary
        // result whose status carries the signal. The 60 s limit outlasts the sleepers, so the
        // time-out cannot be what ended the run.
        ASSERT_TRUE(result) << result.error().text();
        EXPECT_EQ(result->status.signal, SIGKILL);
    }
    for (pid_t pid : sleepers) EXPECT_TRUE(process_gone(pid));
    EXPECT_TRUE(no_children_left());
    std::filesystem::remove_all(folder);
}

TEST(SpawnRun, MissingProgramIsNotRunnable)
{
    // Three ways to fail: a bare name that is not found, an absolute path that does not exist, and
    // a path that exists but cannot be executed.
    for (const char* program : {"kesto-spawn-no-such-program", "/nonexistent/bin/tool", "/dev/null"}) {
        auto result = run(program, {}, generous);
        ASSERT_FALSE(result) << program;
        EXPECT_EQ(result.error().kind, SpawnError::Kind::NotRunnable) << program;
        EXPECT_TRUE(result.error().text().starts_with(fmt::format("not runnable: {}: ", program)))
            << result.error().text();
    }
}

TEST(SpawnRun, NulBytesAreRefusedBeforeAnythingRuns)
{
    // The explicit length 3 keeps the NUL and the b; built from the literal alone, the string
    // would end after the a.
    auto result = run("printf", {std::string("a\0b", 3)}, generous);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, SpawnError::Kind::InvalidArgument);
}

} // namespace
} // namespace kesto_spawn
