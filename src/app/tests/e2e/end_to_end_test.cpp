// The program a user starts, under Xvfb, with every service at loopback fakes: a scripted yt-dlp
// (search, trending, details, streams), images and a clip generated here. Start, search, open a
// result, it plays, like it, go back, queue another, quit; start again: the like, the queue and
// the history entry are still there. And a service answering with a huge title leaves the window
// answering input.
#include "kesto_spawn/run.hpp"
#include "test_support/child_process.hpp"
#include "test_support/files.hpp"
#include "test_support/temp_dir.hpp"

#include "../scripted_ytdlp.hpp"

#include <loopback/server.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using test_support::Child;
using test_support::find_program;
using test_support::on_ci;
using test_support::spawn;
using test_support::tool;

using namespace std::chrono_literals;

using ambro::app::testing::scripted_first_id;
using ambro::app::testing::scripted_second_id;
constexpr std::string_view query = "donuts";

// What the window showed after its last layout, as the e2e build of the program reports it.
struct Report {
    std::map<std::string, std::string> lines;
    std::map<std::string, std::array<double, 4>> widgets;

    std::string line(const std::string& key) const
    {
        auto found = lines.find(key);
        return found == lines.end() ? std::string() : found->second;
    }

    bool lists(const std::string& key, std::string_view id) const
    {
        auto found = lines.find(key);
        if (found == lines.end()) return false;
        std::stringstream words(found->second);
        for (std::string word; words >> word;)
            if (word == id) return true;
        return false;
    }
};

std::optional<Report> read_report(const std::filesystem::path& path)
{
    if (!std::filesystem::exists(path)) return std::nullopt;
    std::stringstream text(test_support::read_file(path));
    Report report;
    bool complete = false;
    for (std::string line; std::getline(text, line);) {
        if (line == "end") complete = true;
        auto space = line.find(' ');
        std::string key = line.substr(0, space);
        std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "widget") {
            std::stringstream fields(rest);
            std::string id;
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

// Bounded generously: a sanitized program on a busy two-core machine takes seconds per step.
std::optional<Report> wait_for(const std::filesystem::path& path, const std::function<bool(const Report&)>& done,
                               std::chrono::milliseconds timeout = 60000ms)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<Report> last;
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto report = read_report(path)) {
            if (done(*report)) return report;
            last = std::move(report);
        }
        std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
}

class Session {
public:
    explicit Session(const std::filesystem::path& report)
    {
        std::filesystem::remove(report);
        app_.pid = spawn({std::string(AMBRO_BINARY_DIR) + "/src/app/tests/e2e/ambro_e2e_app"});
    }

    bool started() const { return app_.pid > 0; }
    std::optional<int> quit() { return app_.stop(SIGTERM); }

private:
    Child app_;
};

struct Pointer {
    std::string xdotool;
    std::string window;

    void click(const Report& report, const std::string& id) const
    {
        auto box = report.widgets.at(id);
        auto x = fmt::format("{:.0f}", (box[0] + box[2]) / 2), y = fmt::format("{:.0f}", (box[1] + box[3]) / 2);
        tool(xdotool, {"mousemove", "--window", window, x, y, "click", "1"});
    }
};

// Xvfb on a display of its own, and the environment the program reads: private folders under
// `dir`, every service origin at `origin`, the scripted yt-dlp.
struct Desktop {
    Desktop(const std::filesystem::path& dir, const std::string& origin, const std::filesystem::path& ytdlp)
    {
        auto xvfb = find_program("Xvfb");
        int fds[2];
        if (!xvfb || ::pipe(fds) != 0) return;
        display_server.pid = spawn({*xvfb, "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"}, fds[1]);
        ::close(fds[1]);
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) return;
        display = ":" + number;
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("AMBRO_E2E_REPORT", (dir / "report.txt").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        ::setenv("KESTO_AMBRO_YTDLP", ytdlp.c_str(), 1);
        ::setenv("KESTO_AMBRO_INVIDIOUS", origin.c_str(), 1);
        for (const char* name : {"KESTO_AMBRO_WEB_ORIGIN", "KESTO_AMBRO_MUSIC_ORIGIN", "KESTO_AMBRO_MOBILE_ORIGIN",
                                 "KESTO_AMBRO_INNERTUBE_ORIGIN", "KESTO_AMBRO_IMAGE_ORIGIN", "KESTO_AMBRO_SHORT_LINK_ORIGIN",
                                 "KESTO_AMBRO_SPONSORBLOCK_ORIGIN", "KESTO_AMBRO_DEARROW_THUMB_ORIGIN",
                                 "KESTO_AMBRO_DISLIKE_ORIGIN"})
            ::setenv(name, origin.c_str(), 1);
    }
    bool started() const { return !display.empty(); }

    Child display_server;
    std::string display;
};

// The window of the running program, placed at the origin and focused.
std::string program_window(const std::string& xdotool)
{
    std::string window = tool(xdotool, {"search", "--sync", "--name", "io.kst.ambro"});
    window = window.substr(0, window.find('\n'));
    if (window.empty()) return window;
    tool(xdotool, {"windowmove", "--sync", window, "0", "0"});
    tool(xdotool, {"windowfocus", "--sync", window});
    return window;
}

TEST(EndToEnd, SearchOpenPlayLikeQueueAndEverythingSurvivesARestart)
{
    auto xvfb = find_program("Xvfb");
    auto xdotool = find_program("xdotool");
    auto gst = find_program("gst-launch-1.0");
    if (!xvfb || !xdotool || !gst) {
        if (on_ci()) FAIL() << "Xvfb, xdotool and gst-launch-1.0 are required (scripts/install-deps.sh)";
        GTEST_SKIP() << "Xvfb, xdotool or gst-launch-1.0 missing";
    }
    test_support::TempDir dir;

    // A five-second clip, made here so no media file is checked in.
    std::string clip_bytes = ambro::app::testing::make_test_clip(dir.path());
    ASSERT_FALSE(clip_bytes.empty()) << "the clip was not made";

    loopback::Server server;
    ASSERT_TRUE(server.ok()) << server.error();
    loopback::Reply image = loopback::Reply::text(200, ambro::app::testing::tiny_png());
    image.headers.push_back({"Content-Type", "image/png"});
    server.route("/thumb.png", image);
    loopback::Reply clip = loopback::Reply::text(200, std::move(clip_bytes));
    clip.headers.push_back({"Content-Type", "video/mp4"});
    server.route("/clip.mp4", clip);
    auto ytdlp = ambro::app::testing::write_scripted_ytdlp(dir.path(), server.origin());

    Desktop desktop(dir.path(), server.origin(), ytdlp);
    ASSERT_TRUE(desktop.started()) << "Xvfb did not start";
    auto report = dir / "report.txt";

    std::string first(scripted_first_id), second(scripted_second_id);
    {
        Session session(report);
        ASSERT_TRUE(session.started());
        auto home = wait_for(report, [](const Report& r) { return r.widgets.contains("search_input"); });
        ASSERT_TRUE(home) << "the window never showed the search box; last report:\n"
                          << (std::filesystem::exists(report) ? test_support::read_file(report) : "none");
        std::string window = program_window(*xdotool);
        ASSERT_FALSE(window.empty());
        Pointer pointer{*xdotool, window};

        pointer.click(*home, "search_input");
        tool(*xdotool, {"type", "--window", window, std::string(query)});
        tool(*xdotool, {"key", "--window", window, "Return"});
        auto results = wait_for(report, [&](const Report& r) {
            return r.line("route") == fmt::format("Search {}", query) && r.widgets.contains("video_card_" + first);
        });
        ASSERT_TRUE(results) << "no search results";

        pointer.click(*results, "video_card_" + first);
        auto playing = wait_for(report, [&](const Report& r) {
            std::stringstream player(r.line("player"));
            std::string id;
            int on = 0;
            long position = 0;
            player >> id >> on >> position;
            return id == first && on == 1 && position > 0 && r.widgets.contains("like_btn");
        });
        ASSERT_TRUE(playing) << "the video did not play";
        EXPECT_TRUE(playing->lists("history", first));

        pointer.click(*playing, "like_btn");
        auto liked = wait_for(report, [&](const Report& r) { return r.lists("liked", first); });
        ASSERT_TRUE(liked) << "the like did not land";

        pointer.click(*liked, "back_btn");
        auto back = wait_for(report, [&](const Report& r) {
            return r.line("route") == fmt::format("Search {}", query) && r.widgets.contains("video_card_" + second);
        });
        ASSERT_TRUE(back) << "going back did not return to the results";
        // The queue button lives on a video's own page.
        pointer.click(*back, "video_card_" + second);
        auto other = wait_for(report, [&](const Report& r) { return r.widgets.contains("queue_btn_" + second); });
        ASSERT_TRUE(other) << "the other video did not open";
        pointer.click(*other, "queue_btn_" + second);
        ASSERT_TRUE(wait_for(report, [&](const Report& r) { return r.lists("queue", second); }))
            << "the other video was not queued";
        pointer.click(*other, "back_btn");
        ASSERT_TRUE(wait_for(report, [&](const Report& r) {
            return r.line("route") == fmt::format("Search {}", query);
        })) << "going back did not return to the results";
        EXPECT_EQ(session.quit(), 0);
    }
    {
        Session session(report);
        ASSERT_TRUE(session.started());
        auto again = wait_for(report, [&](const Report& r) {
            return r.lists("liked", first) && r.lists("queue", second) && r.lists("history", first);
        });
        EXPECT_TRUE(again) << "the like, the queue or the history entry was lost";
        EXPECT_EQ(session.quit(), 0);
    }
}

TEST(EndToEnd, AHugeRemoteTitleLeavesTheWindowAnswering)
{
    auto xdotool = find_program("xdotool");
    if (!find_program("Xvfb") || !xdotool) {
        if (on_ci()) FAIL() << "Xvfb and xdotool are required (scripts/install-deps.sh)";
        GTEST_SKIP() << "Xvfb or xdotool missing";
    }
    test_support::TempDir dir;
    loopback::Server server;
    ASSERT_TRUE(server.ok()) << server.error();
    loopback::Reply image = loopback::Reply::text(200, ambro::app::testing::tiny_png());
    image.headers.push_back({"Content-Type", "image/png"});
    server.route("/thumb.png", image);
    // A DeArrow title of 3 MB, one unbroken word: laid out whole it held the window for a minute.
    const std::string huge(std::size_t{3} << 20, 'W');
    server.route("/api/branding", loopback::Reply::text(200, R"({"titles":[{"title":")" + huge +
                                                                  R"(","votes":9,"locked":true}],"thumbnails":[]})"));
    auto ytdlp = ambro::app::testing::write_scripted_ytdlp(dir.path(), server.origin());
    Desktop desktop(dir.path(), server.origin(), ytdlp);
    ASSERT_TRUE(desktop.started()) << "Xvfb did not start";
    auto report = dir / "report.txt";
    std::string first(scripted_first_id);

    Session session(report);
    ASSERT_TRUE(session.started());
    auto home = wait_for(report, [](const Report& r) { return r.widgets.contains("search_input"); });
    ASSERT_TRUE(home) << "the window never showed the search box";
    std::string window = program_window(*xdotool);
    ASSERT_FALSE(window.empty());
    Pointer pointer{*xdotool, window};
    pointer.click(*home, "search_input");
    tool(*xdotool, {"type", "--window", window, std::string(query)});
    tool(*xdotool, {"key", "--window", window, "Return"});
    auto results = wait_for(report, [&](const Report& r) { return r.widgets.contains("video_card_" + first); });
    ASSERT_TRUE(results) << "no search results";
    pointer.click(*results, "video_card_" + first);
    // Drawn with the huge title: the report is written after the layout that holds it.
    auto titled = wait_for(report, [&](const Report& r) {
        return !r.line("dearrow_" + first).empty() && r.widgets.contains("back_btn");
    });
    ASSERT_TRUE(titled) << "the page with the DeArrow title was never laid out";
    EXPECT_LE(std::stoul(titled->line("dearrow_" + first)), 4096u);

    // The window still answers: far less than the bound, which only covers a busy sanitized run.
    pointer.click(*titled, "back_btn");
    EXPECT_TRUE(wait_for(report, [&](const Report& r) { return r.line("route") == fmt::format("Search {}", query); },
                         20000ms))
        << "the window stopped answering input";
    EXPECT_EQ(session.quit(), 0);
}

} // namespace
