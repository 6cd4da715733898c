/*
 * Starts child processes with posix_spawn, watches them through /proc and ends them by signal. A
 * pid from spawn is meant to be handed to a Child, which then owns it. Both ways of stopping send
 * their signal first and then share one polling wait, which reaps the process and sets pid to -1.
 * That value marks a Child as empty, so later stops and the destructor do nothing. The display
 * class builds on the same pieces and keeps its server as a Child member.
 */
#include "test_support/child_process.hpp"

#include "kesto_spawn/run.hpp"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace test_support {

using namespace std::chrono_literals;

// Only the exact text "true" counts; "1" or "TRUE" does not.
bool on_ci()
{
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

std::optional<std::string> find_program(const std::string& name)
{
    const char* path = std::getenv("PATH");
    // With PATH unset the search falls back to two standard folders; the first match in order
    // wins.
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        auto candidate = std::filesystem::path(dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return std::nullopt;
}

Child& Child::operator=(Child&& other) noexcept
{
    // The child held so far is killed and reaped before its pid is overwritten, or nothing could
    // reap it later. Self-assignment must skip this, as it would kill the child being kept.
    if (this != &other) {
        stop(SIGKILL);
        pid = other.pid;
        other.pid = -1;
    }
    return *this;
}

Child::~Child() { stop(SIGKILL); }

std::optional<int> Child::stop(int signal, std::chrono::milliseconds timeout)
{
    // kill() takes 0 as the caller's process group and -1 as every process it may signal, so an
    // empty Child must stop here.
    if (pid <= 0) return std::nullopt;
    ::kill(pid, signal);
    return wait_end(timeout);
}

std::optional<int> Child::stop_through(const std::vector<pid_t>& threads, int signal, std::chrono::milliseconds timeout)
{
    if (pid <= 0) return std::nullopt;
    for (pid_t thread : threads) {
        // tgkill fails for a thread that has ended, and the next one is tried; the wait is still
        // for the whole process.
        if (::tgkill(pid, thread, signal) == 0) return wait_end(timeout);
    }
    return std::nullopt;
}

std::optional<int> Child::wait_end(std::chrono::milliseconds timeout)
{
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    pid_t done = 0;
    // With WNOHANG, waitpid gives 0 while the child runs, its pid once reaped and -1 on error.
    // Polling every 20 ms lets the deadline end the wait.
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        pid = -1;
        return std::nullopt;
    }
    // Once reaped, the number may be reused by another process, so it is forgotten before anything
    // could signal it again.
    pid = -1;
    // A child ended by a signal has no exit code and gives none, unlike one that handles the
    // signal and exits with 0.
    return done == -1 || !WIFEXITED(status) ? std::nullopt : std::optional(WEXITSTATUS(status));
}

pid_t spawn(const std::vector<std::string>& args, std::optional<int> fd3)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (fd3) posix_spawn_file_actions_adddup2(&actions, *fd3, 3);
    std::vector<char*> argv;
    // The pointers borrow from `args`, which outlives the call; argv must end with a null pointer.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so `args[0]` has to be a path, such as one from
    // find_program.
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

std::string tool(const std::string& program, std::vector<std::string> args)
{
    auto out = kesto_spawn::run(program, args, {1 << 22, 20000ms});
    // A failed run comes back as text too, and the exit code is not looked at, so callers judge by
    // the content.
    if (!out) return "spawn failed: " + out.error().text();
    return out->stdout_bytes;
}

XvfbDisplay::XvfbDisplay(const std::string& xvfb, int width, int height)
{
    // Xvfb picks a free display itself and writes its number to fd 3.
    int fds[2];
    if (::pipe(fds) != 0) return;
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server_ = Child{spawn({xvfb, "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"}, fds[1])};
    ::close(fds[1]);
    // The parent's write end is closed by now, so a server that exits early ends the read loop
    // instead of blocking it. "99" and a newline give the name ":99".
    std::string number;
    char c = 0;
    while (server_.pid > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
}

std::vector<pid_t> threads_taking(pid_t pid, int signal)
{
    std::vector<pid_t> threads;
    std::error_code error;
    // With the error code passed, a process that is already gone gives an empty list instead of an
    // exception.
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        pid_t thread = std::stoi(task.path().filename().string());
        if (thread == pid) continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (!line.starts_with("SigBlk:")) continue;
            auto blocked = std::stoull(line.substr(7), nullptr, 16);
            // SigBlk is a hexadecimal mask with signal n at bit n - 1: SIGTERM (15) is bit 14, so
            // a mask of 4000 blocks it and the thread is left out.
            if ((blocked >> (signal - 1) & 1) == 0) threads.push_back(thread);
        }
    }
    return threads;
}

std::optional<double> process_cpu_seconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold spaces and parentheses: fields count from the last ')'.
    auto close = all.rfind(')');
    if (close == std::string::npos || close + 2 > all.size()) return std::nullopt;
    std::istringstream fields(all.substr(close + 2));
    std::string field;
    double ticks = 0;
    // The text after the name starts at field 3; 14 and 15 are user and system time in clock
    // ticks. At 100 ticks a second, 150 and 50 give 2.0 seconds.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15) ticks += std::stod(field);
    }
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

} // namespace test_support
