#include "kesto_spawn/run.hpp"
#include "test_support/files.hpp"
#include "test_support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

bool on_ci()
{
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

std::optional<std::string> find_program(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        auto candidate = std::filesystem::path(dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return std::nullopt;
}

// A started child, killed and reaped at scope end if still running.
struct Child {
    pid_t pid = -1;
    ~Child() { stop(SIGKILL); }
    // The exit code after `signal`; a child that has not ended within `timeout` is killed and gives none.
    std::optional<int> stop(int signal, std::chrono::milliseconds timeout = 30000ms)
    {
        if (pid <= 0) return std::nullopt;
        ::kill(pid, signal);
        int status = 0;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        pid_t done = 0;
        while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
        if (done == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            pid = -1;
            return std::nullopt;
        }
        pid = -1;
        return done == -1 || !WIFEXITED(status) ? std::nullopt : std::optional(WEXITSTATUS(status));
    }
};

pid_t spawn(const std::vector<std::string>& args, std::optional<int> fd3 = std::nullopt)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (fd3) posix_spawn_file_actions_adddup2(&actions, *fd3, 3);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

std::string tool(const std::string& program, std::vector<std::string> args)
{
    auto out = kesto_spawn::run(program, args, {1 << 22, 20000ms});
    if (!out) return "spawn failed: " + out.error().text();
    return out->stdout_bytes;
}

// Polls the report until a line starting with `prefix` shows up (bounded generously: a sanitized app on a
// busy two-core machine takes seconds for its first frame).
std::optional<std::string> wait_for_line(const std::filesystem::path& report, const std::string& prefix,
                                         std::chrono::milliseconds timeout = 30000ms)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(report)) {
            std::stringstream lines(test_support::read_file(report));
            for (std::string line; std::getline(lines, line);) {
                if (line.starts_with(prefix)) return line;
            }
        }
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

// The pixels of an XWD dump differ somewhere.
bool xwd_has_content(const std::string& dump)
{
    auto be32 = [&](std::size_t at) {
        return std::uint32_t(std::uint8_t(dump[at])) << 24 | std::uint32_t(std::uint8_t(dump[at + 1])) << 16 |
               std::uint32_t(std::uint8_t(dump[at + 2])) << 8 | std::uint32_t(std::uint8_t(dump[at + 3]));
    };
    if (dump.size() < 100) return false;
    std::size_t start = be32(0) + std::size_t(be32(76)) * 12;
    if (start + 8 >= dump.size()) return false;
    std::string_view pixels(dump.data() + start, dump.size() - start);
    return pixels.find_first_not_of(pixels.substr(0, 1)) != std::string_view::npos &&
           pixels.find_first_not_of('\0') != std::string_view::npos;
}

TEST(WindowTest, ClicksWheelTypingAndClipboardReachTheApplication)
{
    auto xvfb = find_program("Xvfb");
    auto xdotool = find_program("xdotool");
    auto xclip = find_program("xclip");
    auto xwd = find_program("xwd");
    if (!xvfb || !xdotool || !xclip || !xwd) {
        if (on_ci()) FAIL() << "Xvfb, xdotool, xclip and xwd are required (scripts/install-deps.sh)";
        GTEST_SKIP() << "Xvfb, xdotool, xclip or xwd missing";
    }

    // Xvfb picks a free display itself and writes its number to fd 3.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    Child server{spawn({*xvfb, "-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten", "tcp"}, fds[1])};
    ::close(fds[1]);
    ASSERT_GT(server.pid, 0);
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    std::string display = ":" + number;
    ::setenv("DISPLAY", display.c_str(), 1);

    test_support::TempDir dir;
    auto report = dir / "report.txt";
    ::setenv("KESTO_GUI_REPORT", report.c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    Child app{spawn({std::string(AMBRO_BINARY_DIR) + "/platform/kesto_ui/kesto_ui_gui_app"})};
    ASSERT_GT(app.pid, 0);
    auto ready = wait_for_line(report, "ready");
    ASSERT_TRUE(ready) << "the window never drew";

    std::string window = tool(*xdotool, {"search", "--sync", "--name", "io.kst.guitest"});
    window = window.substr(0, window.find('\n'));
    ASSERT_FALSE(window.empty());
    tool(*xdotool, {"windowmove", "--sync", window, "0", "0"});
    tool(*xdotool, {"windowfocus", "--sync", window});

    // The control: 160 x 40 at the top left.
    tool(*xdotool, {"mousemove", "--window", window, "40", "20", "click", "1"});
    auto intent = wait_for_line(report, "intent ");
    ASSERT_TRUE(intent);
    EXPECT_EQ(*intent, "intent Like or unlike video");

    // The bound controls: an operation comes back to the application, an action lands in the document.
    tool(*xdotool, {"mousemove", "--window", window, "200", "20", "click", "1"});
    auto operation = wait_for_line(report, "operation ");
    ASSERT_TRUE(operation);
    EXPECT_EQ(*operation, "operation 1 {\"Share\":{\"video_id\":\"v1\"}}");
    tool(*xdotool, {"mousemove", "--window", window, "310", "20", "click", "1"});
    EXPECT_TRUE(wait_for_line(report, "document marked"));

    // The scroll area starts below the buttons and the input.
    tool(*xdotool, {"mousemove", "--window", window, "200", "200", "click", "5"});
    auto scrolled = wait_for_line(report, "scroll ");
    ASSERT_TRUE(scrolled);
    std::string solves_before = ready->substr(ready->find("solves"));
    EXPECT_EQ(scrolled->substr(scrolled->find("solves")), solves_before) << *scrolled << " after " << *ready;

    // The text input sits under the button.
    tool(*xdotool, {"mousemove", "--window", window, "100", "65", "click", "1"});
    tool(*xdotool, {"type", "--window", window, "hello"});
    EXPECT_TRUE(wait_for_line(report, "text hello"));
    tool(*xdotool, {"key", "--window", window, "ctrl+a", "ctrl+c"});
    std::string copied;
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (copied != "hello" && std::chrono::steady_clock::now() < deadline) {
        copied = tool(*xclip, {"-o", "-selection", "clipboard"});
        if (copied != "hello") std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(copied, "hello");

    auto shot = kesto_spawn::run(*xwd, {"-root", "-silent", "-display", display}, {1 << 24, 20000ms});
    ASSERT_TRUE(shot);
    EXPECT_TRUE(xwd_has_content(shot->stdout_bytes));

    // A quit request ends the loop normally; the changed library is saved on the way out.
    EXPECT_EQ(app.stop(SIGTERM), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "kesto/guitest/library.automerge"));
}

} // namespace
