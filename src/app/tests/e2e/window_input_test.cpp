// The program's own window under Xvfb, driven as a user drives it: the whole main path by
// keyboard alone, and the pointer cases that used to lose clicks (a click in place after a
// rebuild, a play pressed on a paused clip, a resize without input, the window size from the
// command line).
#include "e2e_support.hpp"

#include "test_support/files.hpp"
#include "test_support/temp_dir.hpp"

#include "../scripted_ytdlp.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

namespace {

using namespace ambro::app::e2e;
using namespace std::chrono_literals;
using ambro::app::testing::scripted_first_id;
using ambro::app::testing::scripted_second_id;

constexpr std::string_view query = "donuts";
constexpr std::string_view card_prefix = "video_card_";

// Xvfb, the fakes and the report file for one test.
class WindowInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        xvfb = find_program("Xvfb");
        xdotool = find_program("xdotool");
        bool tools = xvfb && xdotool && find_program("gst-launch-1.0");
        if (!tools) {
            if (on_ci()) FAIL() << "Xvfb, xdotool and gst-launch-1.0 are required (scripts/install-deps.sh)";
            GTEST_SKIP() << "Xvfb, xdotool or gst-launch-1.0 missing";
        }
        // Long enough that every click of a case lands while the clip still plays.
        services = std::make_unique<Services>(dir.path(), report, 20);
        ASSERT_EQ(services->error(), "");
        display = std::make_unique<Display>(*xvfb);
        ASSERT_TRUE(display->ok()) << "Xvfb did not start";
    }

    std::string last_report() const
    {
        return std::filesystem::exists(report) ? test_support::read_file(report) : "none";
    }

    test_support::TempDir dir;
    std::filesystem::path report = dir / "report.txt";
    std::optional<std::string> xvfb;
    std::optional<std::string> xdotool;
    std::unique_ptr<Services> services;
    std::unique_ptr<Display> display;
};

// Presses Tab until the focus satisfies `wanted`; each press must move the focus somewhere.
std::optional<Report> tab_until(const std::filesystem::path& report, const Window& window, const std::function<bool(const Report&)>& wanted,
                                int limit)
{
    auto now = read_report(report);
    for (int press = 0; press < limit && now; ++press) {
        std::string before = now->line("focus");
        window.key("Tab");
        now = wait_for(report, [&](const Report& r) { return r.line("focus") != before; }, 20000ms);
        if (now && wanted(*now)) return now;
    }
    return std::nullopt;
}

bool focus_is(const Report& r, std::string_view id) { return r.line("focus") == id; }

TEST_F(WindowInput, TheMainPathByKeyboardAlone)
{
    std::string first(scripted_first_id), second(scripted_second_id);
    Session session(report);
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(wait_for(report, [](const Report& r) { return r.widgets.contains("search_input"); }))
        << "the window never showed the search box; last report:\n" << last_report();
    auto window = Window::find(*xdotool);
    ASSERT_FALSE(window.id.empty());

    ASSERT_TRUE(tab_until(report, window, [](const Report& r) { return focus_is(r, "search_input"); }, 12))
        << "Tab never reached the search box; last report:\n" << last_report();
    window.type(std::string(query));
    window.key("Return");
    ASSERT_TRUE(wait_for(report, [&](const Report& r) {
        return r.line("route") == fmt::format("Search {}", query) && r.widgets.contains(std::string(card_prefix) + first);
    })) << "Enter in the search box did not search";

    auto on_card = tab_until(report, window, [](const Report& r) { return r.line("focus").starts_with(card_prefix); }, 40);
    ASSERT_TRUE(on_card) << "Tab never reached a result; last report:\n" << last_report();
    std::string opened = on_card->line("focus").substr(card_prefix.size());
    window.key("Return");
    ASSERT_TRUE(wait_for(report, [&](const Report& r) { return r.playing(opened) && r.widgets.contains("like_btn"); }))
        << "Enter on a result did not open and play it; last report:\n" << last_report();

    ASSERT_TRUE(tab_until(report, window, [](const Report& r) { return focus_is(r, "like_btn"); }, 60))
        << "Tab never reached the like button; last report:\n" << last_report();
    window.key("space");
    ASSERT_TRUE(wait_for(report, [&](const Report& r) { return r.lists("liked", opened); }))
        << "Space on the like button did not like the video";

    window.key("Escape");
    ASSERT_TRUE(wait_for(report, [&](const Report& r) { return r.line("route") == fmt::format("Search {}", query); }))
        << "Escape did not go back to the results";

    window.key("ctrl+k");
    ASSERT_TRUE(wait_for(report, [](const Report& r) { return r.line("palette") == "1" && focus_is(r, "palette_input"); }))
        << "Ctrl+K did not open the palette with its input focused; last report:\n" << last_report();
    window.type(second);
    window.key("Return");
    auto from_palette = wait_for(report, [&](const Report& r) {
        return r.line("palette") == "0" && r.line("route") == fmt::format("Watch {}", second);
    });
    ASSERT_TRUE(from_palette) << "Enter in the palette did not open its first result; last report:\n" << last_report();
    EXPECT_TRUE(from_palette->lists("liked", opened)) << "the like was lost on the way";
    EXPECT_EQ(session.quit(), 0);
}

// One pointer case: what the window is started with, what the user does, what it must show.
struct PointerCase {
    std::string name;
    std::vector<std::string> args;
    std::function<void(const Window&, const Report&)> act;
};

bool liked(const Report& r, const std::string& id) { return r.lists("liked", id); }

TEST_F(WindowInput, PointerCases)
{
    std::string first(scripted_first_id);
    auto move_to = [](const Window& window, const Report& report, const std::string& id) {
        auto box = report.widgets.at(id);
        tool(window.xdotool, {"mousemove", "--window", window.id, fmt::format("{:.0f}", (box[0] + box[2]) / 2),
                              fmt::format("{:.0f}", (box[1] + box[3]) / 2)});
    };
    auto click_in_place = [&](const Window& window) { tool(window.xdotool, {"click", "--window", window.id, "1"}); };
    // Searches, opens the first result and waits until it plays with `shown` on its page.
    auto play_first = [&](const Window& window, const Report& start, const std::string& shown) -> std::optional<Report> {
        window.click(start, "search_input");
        window.type(std::string(query));
        window.key("Return");
        auto results = wait_for(report, [&](const Report& r) { return r.widgets.contains("video_card_" + first); });
        if (!results) return std::nullopt;
        window.click(*results, "video_card_" + first);
        return wait_for(report, [&](const Report& r) { return r.playing(first) && r.widgets.contains(shown); });
    };

    std::vector<PointerCase> cases{
        {"four clicks in place each toggle the navigation", {}, [&](const Window& window, const Report& start) {
             move_to(window, start, "nav_toggle");
             std::string nav = start.line("nav");
             for (int click = 1; click <= 4; ++click) {
                 click_in_place(window);
                 nav = nav == "1" ? "0" : "1";
                 ASSERT_TRUE(wait_for(report, [&](const Report& r) { return r.line("nav") == nav; }, 20000ms))
                     << "click " << click << " in place did not toggle the navigation";
             }
         }},
        {"clicks in place on like while a clip plays, the tree rebuilt between them", {},
         [&](const Window& window, const Report& start) {
             auto playing = play_first(window, start, "like_btn");
             ASSERT_TRUE(playing) << "the first result did not open and play; last report:\n" << last_report();
             move_to(window, *playing, "like_btn");
             for (int click = 1; click <= 3; ++click) {
                 // Rebuilt at least once since the last click: the position moved on.
                 auto before = read_report(report);
                 ASSERT_TRUE(before);
                 std::string at = before->line("player");
                 ASSERT_TRUE(wait_for(report, [&](const Report& r) { return r.line("player") != at; }, 20000ms));
                 bool was = liked(*before, first);
                 click_in_place(window);
                 ASSERT_TRUE(wait_for(report, [&](const Report& r) { return liked(r, first) != was; }, 20000ms))
                     << "click " << click << " in place did not toggle the like";
             }
         }},
        // The loop sleeps unless something asks for frames: a play pressed on a paused clip must keep
        // it running before the engine reports playing, with no pointer motion to wake it.
        {"a click in place pauses the clip and another plays it on without the pointer moving", {},
         [&](const Window& window, const Report& start) {
             auto playing = play_first(window, start, "watch_video_surface");
             ASSERT_TRUE(playing) << "the first result did not open and play; last report:\n" << last_report();
             move_to(window, *playing, "watch_video_surface");
             click_in_place(window);
             auto paused = wait_for(report, [&](const Report& r) { return r.line("player").starts_with(first + " 0 "); }, 20000ms);
             ASSERT_TRUE(paused) << "a click on the playing clip did not pause it; last report:\n" << last_report();
             long held = std::stol(paused->line("player").substr(first.size() + 3));
             click_in_place(window);
             auto moving = wait_for(report, [&](const Report& r) {
                 std::stringstream player(r.line("player"));
                 std::string shown;
                 int on = 0;
                 long position = 0;
                 player >> shown >> on >> position;
                 return shown == first && on == 1 && position >= held + 2000;
             }, 20000ms);
             EXPECT_TRUE(moving) << "playback did not move on after play was pressed; last report:\n" << last_report();
         }},
        // A preview fetches nothing, so no other frame follows the resize.
        {"a resize without input lays the window out again", {"--route=home"}, [&](const Window& window, const Report& start) {
             ASSERT_EQ(start.line("nav"), "1");
             tool(window.xdotool, {"windowsize", "--sync", window.id, "700", "800"});
             // The drawer built for the wide window slides away once the narrow one is built.
             auto narrow = wait_for(report, [](const Report& r) {
                 auto rail = r.widgets.find("nav_home");
                 return r.line("window") == "700 800" && rail != r.widgets.end() && rail->second[2] <= 0;
             }, 20000ms);
             ASSERT_TRUE(narrow) << "the narrow window kept the wide layout; last report:\n" << last_report();
             EXPECT_EQ(narrow->line("nav"), "0");
             EXPECT_LE(narrow->widgets.at("search_input")[2], 700) << "the search box overflows the window";
         }},
        {"--size sizes the window", {"--size=500x700"}, [&](const Window& window, const Report& start) {
             EXPECT_EQ(start.line("window"), "500 700");
             auto geometry = tool(window.xdotool, {"getwindowgeometry", window.id});
             EXPECT_NE(geometry.find("Geometry: 500x700"), std::string::npos) << geometry;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session session(report, c.args);
        ASSERT_TRUE(session.started());
        auto start = wait_for(report, [](const Report& r) { return r.widgets.contains("nav_toggle"); });
        ASSERT_TRUE(start) << "the window never showed; last report:\n" << last_report();
        auto window = Window::find(*xdotool);
        ASSERT_FALSE(window.id.empty());
        c.act(window, *start);
        EXPECT_EQ(session.quit(), 0);
    }
}

} // namespace
