#pragma once

// Running the end-to-end build of the program under Xvfb: the display, the child processes, the
// loopback services it is pointed at, and the report it writes after every layout.

#include "test_support/child_process.hpp"
#include "test_support/temp_dir.hpp"

#include <loopback/server.hpp>

#include <gtest/gtest.h>

#include <sys/types.h>

#include <csignal>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ambro::app::e2e {

using test_support::Child;
using test_support::find_program;
using test_support::on_ci;
using test_support::spawn;
using test_support::tool;

// What the window showed after its last layout, as the e2e build of the program reports it.
struct Report {
    std::map<std::string, std::string> lines;
    std::map<std::string, std::array<double, 4>> widgets;

    std::string line(const std::string& key) const;
    bool lists(const std::string& key, std::string_view id) const;
    // The video id, playing flag and position of the player line.
    bool playing(const std::string& id) const;
};

std::optional<Report> read_report(const std::filesystem::path& path);
// Asks `done` every 50 ms until it holds (true) or `timeout` passes (false).
bool poll_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);
// Bounded generously: a sanitized program on a busy machine takes seconds per step.
std::optional<Report> wait_for(const std::filesystem::path& path, const std::function<bool(const Report&)>& done,
                               std::chrono::milliseconds timeout = std::chrono::milliseconds(60000));

// Xvfb on a free display, made the DISPLAY of this process and its children.
class Display {
public:
    explicit Display(const std::string& xvfb);
    bool ok() const { return !name_.empty(); }
    const std::string& name() const { return name_; }

private:
    test_support::XvfbDisplay server_;
    std::string name_;
};

// Every service at a loopback fake: a scripted yt-dlp, images and a clip of the given length made
// here, and the data folders in `dir`; set in this process's environment.
class Services {
public:
    explicit Services(const std::filesystem::path& dir, int clip_seconds = 5);
    // Empty when everything is in place, else what is missing.
    const std::string& error() const { return error_; }
    // The loopback server every origin points at, for a test's own routes.
    loopback::Server& server() { return *server_; }

private:
    std::unique_ptr<loopback::Server> server_;
    std::string error_;
};

// The program, its reports relayed from its pipe into the report file.
class Session {
public:
    explicit Session(const std::filesystem::path& report, const std::vector<std::string>& args = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool started() const { return app_.pid > 0; }
    pid_t pid() const { return app_.pid; }
    std::optional<int> quit() { return app_.stop(SIGTERM); }
    // Asks it to quit and returns at once.
    void ask_to_quit() const;
    // Its exit code once it ended by itself; none when it was still running after `timeout`
    // (it is killed then).
    std::optional<int> wait_end(std::chrono::milliseconds timeout) { return app_.stop(0, timeout); }
    // Asks it to quit through one of its threads other than the main one, as the kernel may; none
    // when it has no such thread.
    std::optional<int> quit_through_another_thread();

private:
    std::thread relay_;
    Child app_;
};

// Lets the running program write no byte to any file, or as much as before: a full disk and space
// back. Its reports still come, through their pipe.
bool set_disk_full(pid_t pid, bool full);

// The program's window, driven with xdotool.
struct Window {
    std::string xdotool;
    std::string id;

    // Finds the window, moves it to the corner and gives it the keyboard; empty id when not found.
    static Window find(const std::string& xdotool);
    void click(const Report& report, const std::string& widget) const;
    // A click at a point of the window, for a control the report names no widget of.
    void click_at(double x, double y) const;
    void key(const std::string& keys) const;
    // Types `query` into the search box `shown` places and submits it.
    void search(const Report& shown, std::string_view query) const;
    void type(const std::string& text) const;
    // The name the window bears in its title bar.
    std::string name() const;
};

// A session's window and the report in which it first showed what was waited for.
struct ShownWindow {
    Window window;
    Report report;
};

// The prologue of every window test: the tools it needs (missing, the test skips, or fails under
// CI), every service at its fakes, the report file and Xvfb. A test adds its own routes to
// `services->server()` before it starts a session.
class WindowTest : public ::testing::Test {
protected:
    // The clip the fakes stream lasts `clip_seconds`.
    explicit WindowTest(int clip_seconds = 5) : clip_seconds_(clip_seconds) {}
    void SetUp() override;
    // The last report whole, for a failure's message.
    std::string last_report() const;
    // Waits for the session's window to show `widget`, then finds it and gives it the keyboard; none,
    // with the failure recorded, when it never showed or was not found.
    std::optional<ShownWindow> window_showing(const std::string& widget) const;
    // Searches for `query` in `window`, from the search box `shown` places, and waits for the
    // results page to show every one of `cards`; none when it never did.
    std::optional<Report> search_showing(const Window& window, const Report& shown, std::string_view query,
                                         const std::vector<std::string>& cards) const;

    test_support::TempDir dir;
    std::filesystem::path report = dir / "report.txt";
    std::optional<std::string> xvfb;
    std::optional<std::string> xdotool;
    std::unique_ptr<Services> services;
    std::unique_ptr<Display> display;

private:
    int clip_seconds_;
};

} // namespace ambro::app::e2e
