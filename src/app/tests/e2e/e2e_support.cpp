/*
 * Lets a test drive a windowed program from outside and see what it drew. Services and Display set
 * up this process's environment first, so a Session has to be started after them for its program
 * to inherit it. The program sends reports through a pipe, a relay thread turns each into the
 * report file, and read_report parses that file. Tests poll it through wait_for, then feed the
 * widget boxes they got back into Window, which clicks and types by running xdotool.
 */
#include "e2e_support.hpp"

#include "kesto_spawn/run.hpp"
#include "test_support/files.hpp"

#include "../scripted_ytdlp.hpp"

#include <fmt/format.h>

#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <sstream>
#include <thread>

namespace ambro::app::e2e {

using namespace std::chrono_literals;

// A missing key and a key with nothing after it both give an empty string, so callers cannot tell
// them apart here.
std::string Report::line(const std::string& key) const
{
    auto found = lines.find(key);
    return found == lines.end() ? std::string() : found->second;
}

// Compares whole words split at whitespace, so "vid1" is not found in a line holding "vid10 vid2".
bool Report::lists(const std::string& key, std::string_view id) const
{
    auto found = lines.find(key);
    if (found == lines.end()) return false;
    std::stringstream words(found->second);
    for (std::string word; words >> word;)
        if (word == id) return true;
    return false;
}

// Fields missing from the line leave the flag and position at zero, so an absent or short player
// line counts as not playing. "abc 1 250" is playing for id "abc"; "abc 1 0" is not yet, because
// the position has to have moved past the start.
bool Report::playing(const std::string& id) const
{
    std::stringstream player(line("player"));
    std::string shown;
    int on = 0;
    long position = 0;
    player >> shown >> on >> position;
    return shown == id && on == 1 && position > 0;
}

std::optional<Report> read_report(const std::filesystem::path& path)
{
    // No file is the normal state until the first report of a session arrives, so it is an absent
    // report and not an error.
    if (!std::filesystem::exists(path)) return std::nullopt;
    std::stringstream text(test_support::read_file(path));
    Report report;
    bool complete = false;
    for (std::string line; std::getline(text, line);) {
        // The "end" line marks the report as whole; without it the parse is thrown away below and
        // the caller polls again.
        if (line == "end") complete = true;
        auto space = line.find(' ');
        std::string key = line.substr(0, space);
        // A line without a space is all key: its value is empty, and the key is still recorded.
        std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "widget") {
            std::stringstream fields(rest);
            std::string id;
            // Left, top, right and bottom, as Window::click reads them. "widget like_btn 10 20 110
            // 60" gives {10, 20, 110, 60}; numbers that fail to parse stay zero.
            std::array<double, 4> box{};
            fields >> id >> box[0] >> box[1] >> box[2] >> box[3];
            report.widgets[id] = box;
        } else {
            report.lines[key] = rest;
        }
    }
    if (!complete) return std::nullopt;
    return report;
}

bool poll_until(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    // The deadline is checked only between calls, so a slow `done` can overrun the timeout. The
    // first call comes before any sleep, which lets a condition that already holds return at once.
    for (auto deadline = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(50ms)) {
        if (done()) return true;
    }
    return false;
}

std::optional<Report> wait_for(const std::filesystem::path& path, const std::function<bool(const Report&)>& done,
                               std::chrono::milliseconds timeout)
{
    std::optional<Report> shown;
    bool held = poll_until(
        [&] {
            // Kept outside the lambda so that the caller gets the very report `done` accepted, not
            // a later one read again from the file.
            shown = read_report(path);
            return shown && done(*shown);
        },
        timeout);
    return held ? shown : std::nullopt;
}

Display::Display(const std::string& xvfb) : server_(xvfb, 1280, 800), name_(server_.name())
{
    if (!name_.empty()) ::setenv("DISPLAY", name_.c_str(), 1);
}

Services::Services(const std::filesystem::path& dir, int clip_seconds)
{
    // The clip comes first: when it cannot be made, no server exists, so error() has to be checked
    // before server() is used.
    std::string clip_bytes = ambro::app::testing::make_test_clip(dir, clip_seconds);
    if (clip_bytes.empty()) {
        error_ = "the clip was not made";
        return;
    }
    server_ = std::make_unique<loopback::Server>();
    if (!server_->ok()) {
        error_ = server_->error();
        return;
    }
    loopback::Reply image = loopback::Reply::text(200, ambro::app::testing::tiny_png());
    image.headers.push_back({"Content-Type", "image/png"});
    server_->route("/thumb.png", image);
    loopback::Reply clip = loopback::Reply::text(200, std::move(clip_bytes));
    clip.headers.push_back({"Content-Type", "video/mp4"});
    server_->route("/clip.mp4", clip);
    // The script is given the server's origin, so it can be written only once the server is up.
    auto ytdlp = ambro::app::testing::write_scripted_ytdlp(dir, server_->origin());

    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    ::setenv("KESTO_AMBRO_YTDLP", ytdlp.c_str(), 1);
    // Every one of these origins is the same server, so routes are told apart by path alone.
    for (const char* name :
         {"KESTO_AMBRO_INVIDIOUS", "KESTO_AMBRO_INVIDIOUS_BUILTIN", "KESTO_AMBRO_WEB_ORIGIN",
          "KESTO_AMBRO_MUSIC_ORIGIN", "KESTO_AMBRO_MOBILE_ORIGIN", "KESTO_AMBRO_INNERTUBE_ORIGIN",
          "KESTO_AMBRO_IMAGE_ORIGIN", "KESTO_AMBRO_SHORT_LINK_ORIGIN", "KESTO_AMBRO_SPONSORBLOCK_ORIGIN",
          "KESTO_AMBRO_DEARROW_THUMB_ORIGIN", "KESTO_AMBRO_DISLIKE_ORIGIN"})
        ::setenv(name, server_->origin().c_str(), 1);
}

void WindowTest::SetUp()
{
    xvfb = find_program("Xvfb");
    xdotool = find_program("xdotool");
    if (!xvfb || !xdotool || !find_program("gst-launch-1.0")) {
        // FAIL and GTEST_SKIP both return from SetUp, so nothing below runs without the tools.
        if (on_ci()) FAIL() << "Xvfb, xdotool and gst-launch-1.0 are required (scripts/install-deps.sh)";
        GTEST_SKIP() << "Xvfb, xdotool or gst-launch-1.0 missing";
    }
    services = std::make_unique<Services>(dir.path(), clip_seconds_);
    ASSERT_EQ(services->error(), "");
    display = std::make_unique<Display>(*xvfb);
    ASSERT_TRUE(display->ok()) << "Xvfb did not start";
}

std::string WindowTest::last_report() const
{
    return std::filesystem::exists(report) ? test_support::read_file(report) : "none";
}

std::optional<ShownWindow> WindowTest::window_showing(const std::string& widget) const
{
    // The report is awaited before the window is looked for, since a report with the widget shows
    // that the program has already laid out its window.
    auto shown = wait_for(report, [&](const Report& r) { return r.widgets.contains(widget); });
    if (!shown) {
        ADD_FAILURE() << "the window never showed " << widget << "; last report:\n" << last_report();
        return std::nullopt;
    }
    auto window = Window::find(*xdotool);
    if (window.id.empty()) {
        ADD_FAILURE() << "xdotool found no window of the program";
        return std::nullopt;
    }
    return ShownWindow{std::move(window), std::move(*shown)};
}

std::optional<Report> WindowTest::search_showing(const Window& window, const Report& shown, std::string_view query,
                                                 const std::vector<std::string>& cards) const
{
    window.search(shown, query);
    // The home feed lists the same cards: only the results page counts.
    const std::string route = fmt::format("Search {}", query);
    // With no cards given, reaching the results route is enough.
    return wait_for(report, [&](const Report& r) {
        return r.line("route") == route && std::all_of(cards.begin(), cards.end(), [&](const std::string& card) {
                   return r.widgets.contains(card);
               });
    });
}

namespace {

// Each report comes as a length line and the report; each is written whole to a new file that
// replaces the last, so a reader never sees half of one.
void relay_reports(int from, const std::filesystem::path& report)
{
    // Holds bytes not yet relayed, because one read may bring part of a report or several at once.
    std::string pending;
    char buffer[8192];
    for (ssize_t got; (got = ::read(from, buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            // A signal that interrupts the read has lost no data, so it is tried again; other
            // errors end the relay.
            if (errno == EINTR) continue;
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        for (auto line_end = pending.find('\n'); line_end != std::string::npos; line_end = pending.find('\n')) {
            std::size_t length = std::stoul(pending.substr(0, line_end));
            // The length line stays in `pending` until its report is complete. For "12\n" the
            // newline is at 2, so 2 + 1 + 12 = 15 bytes are needed.
            if (pending.size() < line_end + 1 + length) break;
            // The partial file sits beside the report, which keeps the rename within one file
            // system, where it replaces the old file in a single step.
            auto partial = report;
            partial += ".partial";
            test_support::write_file(partial, pending.substr(line_end + 1, length));
            std::filesystem::rename(partial, report);
            pending.erase(0, line_end + 1 + length);
        }
    }
    ::close(from);
}

} // namespace

Session::Session(const std::filesystem::path& report, const std::vector<std::string>& args)
{
    // A report left by an earlier session in the same test would otherwise satisfy the first wait
    // of this one.
    std::filesystem::remove(report);
    std::vector<std::string> argv{std::string(AMBRO_BINARY_DIR) + "/src/app/tests/e2e/ambro_e2e_app"};
    argv.insert(argv.end(), args.begin(), args.end());
    int fds[2];
    // Close-on-exec keeps other programs started meanwhile, such as xdotool, from holding the
    // write end open and so hiding the end of the reports.
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    app_.pid = spawn(argv, fds[1]);
    ::close(fds[1]);
    // Started after this process has closed its own write end; with that still open the relay's
    // read would never see end of file.
    relay_ = std::thread(relay_reports, fds[0], report);
}

Session::~Session()
{
    // The relay reads until the program is gone.
    app_.stop(SIGKILL);
    // Joining before the kill could block forever on a live program. There is no thread to join
    // when the pipe could not be made.
    if (relay_.joinable()) relay_.join();
}

// Only sends the signal and does not collect the exit code, which leaves that to a later wait_end
// or quit.
void Session::ask_to_quit() const { ::kill(app_.pid, SIGTERM); }

bool set_disk_full(pid_t pid, bool full)
{
    rlimit limit{};
    if (::prlimit(pid, RLIMIT_FSIZE, nullptr, &limit) != 0) return false;
    // Only the soft limit changes. The hard limit read above is written back as it was, which is
    // what allows the soft one to be raised again later.
    limit.rlim_cur = full ? 0 : limit.rlim_max;
    return ::prlimit(pid, RLIMIT_FSIZE, &limit, nullptr) == 0;
}

std::optional<int> Session::quit_through_another_thread()
{
    return app_.stop_through(test_support::threads_taking(app_.pid, SIGTERM), SIGTERM);
}

Window Window::find(const std::string& xdotool)
{
    std::string id = tool(xdotool, {"search", "--sync", "--class", "ambro"});
    // Several windows may match, one id to a line; the first is taken.
    id = id.substr(0, id.find('\n'));
    Window window{xdotool, id};
    if (id.empty()) return window;
    tool(xdotool, {"windowmove", "--sync", id, "0", "0"});
    tool(xdotool, {"windowfocus", "--sync", id});
    return window;
}

void Window::click(const Report& report, const std::string& widget) const
{
    // Throws when the report lacks the widget, so wait for a report that contains it before
    // clicking.
    auto box = report.widgets.at(widget);
    // The middle of the box: {10, 20, 110, 60} is clicked at (60, 40).
    click_at((box[0] + box[2]) / 2, (box[1] + box[3]) / 2);
}

void Window::click_at(double x, double y) const
{
    // Coordinates count from the window's own corner and are rounded to whole pixels. Move and
    // click go in one xdotool run, so the click follows the move directly.
    tool(xdotool, {"mousemove", "--window", id, fmt::format("{:.0f}", x), fmt::format("{:.0f}", y), "click", "1"});
}

void Window::key(const std::string& keys) const { tool(xdotool, {"key", "--window", id, keys}); }

void Window::type(const std::string& text) const { tool(xdotool, {"type", "--window", id, text}); }

std::string Window::name() const
{
    std::string name = tool(xdotool, {"getwindowname", id});
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    return name;
}

void Window::search(const Report& shown, std::string_view query) const
{
    // The click gives the search box the keyboard, so it has to come before the typing.
    click(shown, "search_input");
    type(std::string(query));
    key("Return");
}

} // namespace ambro::app::e2e
