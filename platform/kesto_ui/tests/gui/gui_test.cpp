#include "kesto_spawn/run.hpp"
#include "test_support/child_process.hpp"
#include "test_support/files.hpp"
#include "test_support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using test_support::Child;
using test_support::find_program;
using test_support::on_ci;
using test_support::spawn;
using test_support::tool;

using namespace std::chrono_literals;

// Asks `done` every 50 ms until it holds (true) or `timeout` passes (false): the window is another
// process, seen only through its report and the X server, so there is nothing to wait on.
bool poll_until(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// Polls the report until a line starting with `prefix` shows up (bounded generously: a sanitized app on a
// busy two-core machine takes seconds for its first frame).
std::optional<std::string> wait_for_line(const std::filesystem::path& report, const std::string& prefix,
                                         std::chrono::milliseconds timeout = 30000ms)
{
    std::optional<std::string> found;
    (void)poll_until(
        [&] {
            if (!std::filesystem::exists(report)) return false;
            std::stringstream lines(test_support::read_file(report));
            for (std::string line; std::getline(lines, line);) {
                if (line.starts_with(prefix)) {
                    found = line;
                    return true;
                }
            }
            return false;
        },
        timeout);
    return found;
}

// The last line starting with `prefix`, or nothing.
std::string last_line(const std::filesystem::path& report, const std::string& prefix)
{
    std::string last;
    std::stringstream lines(test_support::read_file(report));
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(prefix)) last = line;
    }
    return last;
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

    test_support::XvfbDisplay server(*xvfb, 640, 480);
    ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
    const std::string& display = server.name();
    ::setenv("DISPLAY", display.c_str(), 1);

    test_support::TempDir dir;
    auto report = dir / "report.txt";
    ::setenv("KESTO_GUI_REPORT", report.c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    Child app{spawn({std::string(AMBRO_BINARY_DIR) + "/platform/kesto_ui/kesto_ui_gui_app"})};
    ASSERT_GT(app.pid, 0);
    auto ready = wait_for_line(report, "ready");
    ASSERT_TRUE(ready) << "the window never drew";
    // Fonts the page noted are readied while the window idles, never before its first frame.
    auto fonts = wait_for_line(report, "fonts ");
    ASSERT_TRUE(fonts);
    EXPECT_EQ(*fonts, "fonts waiting");

    std::string window = tool(*xdotool, {"search", "--sync", "--class", "kesto_ui_gui_app"});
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

    // The X server moves the scrolled rows itself: what it shows then is what the window painted, as a
    // whole present of the window's pixels after it is mapped again shows.
    tool(*xdotool, {"click", "--repeat", "4", "--delay", "30", "5"});
    ASSERT_TRUE(poll_until([&] { return last_line(report, "scroll ") != *scrolled; }, 30s));
    auto window_pixels = [&] {
        auto dump = kesto_spawn::run(*xwd, {"-id", window, "-silent", "-display", display}, {1 << 24, 20000ms});
        return dump ? dump->stdout_bytes : std::string();
    };
    // Quiet once two looks in a row agree.
    std::string moved;
    ASSERT_TRUE(poll_until(
        [&] {
            std::string look = window_pixels();
            bool same = !look.empty() && look == moved;
            moved = std::move(look);
            return same;
        },
        30s));
    ASSERT_TRUE(xwd_has_content(moved));
    tool(*xdotool, {"windowunmap", "--sync", window});
    tool(*xdotool, {"windowmap", "--sync", window});
    EXPECT_TRUE(poll_until([&] { return window_pixels() == moved; }, 10s))
        << "the scrolled window differs from its own pixels shown whole";

    // The text input sits under the button.
    tool(*xdotool, {"mousemove", "--window", window, "100", "65", "click", "1"});
    tool(*xdotool, {"type", "--window", window, "hello"});
    EXPECT_TRUE(wait_for_line(report, "text hello"));
    tool(*xdotool, {"key", "--window", window, "ctrl+a", "ctrl+c"});
    std::string copied;
    (void)poll_until([&] { return (copied = tool(*xclip, {"-o", "-selection", "clipboard"})) == "hello"; }, 30s);
    EXPECT_EQ(copied, "hello");

    // The frames drawn since then came after idle moments.
    EXPECT_TRUE(wait_for_line(report, "fonts ready")) << "the window never readied the noted fonts";
    EXPECT_TRUE(wait_for_line(report, "pictures made ahead")) << "the window never painted the next rows' art";

    auto shot = kesto_spawn::run(*xwd, {"-root", "-silent", "-display", display}, {1 << 24, 20000ms});
    ASSERT_TRUE(shot);
    EXPECT_TRUE(xwd_has_content(shot->stdout_bytes));

    // A quit request ends the loop normally; the changed library is saved on the way out.
    EXPECT_EQ(app.stop(SIGTERM), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "kesto/guitest/library.automerge"));
}

} // namespace
