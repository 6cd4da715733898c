// The program's own window under Xvfb, driven as a user drives it: the whole main path by
// keyboard alone, and the pointer cases that used to lose clicks (a click in place after a
// rebuild, a play pressed on a paused clip, a resize without input, the window size from the
// command line).
#include "e2e_support.hpp"

#include "kesto_spawn/run.hpp"
#include "test_support/xwd_picture.hpp"

#include "../scripted_ytdlp.hpp"

#include <kesto_ui/paint/theme.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace {

using namespace ambro::app::e2e;
using namespace std::chrono_literals;
using ambro::app::testing::scripted_first_id;
using ambro::app::testing::scripted_second_id;

constexpr std::string_view query = "donuts";
constexpr std::string_view card_prefix = "video_card_";

// Long enough that every click of a case lands while the clip still plays.
class WindowInput : public WindowTest {
protected:
    WindowInput() : WindowTest(20) {}
};

// Presses Tab until the focus satisfies `wanted`; each press must move the focus somewhere.
std::optional<Report> tab_until(const std::filesystem::path& report, const Window& window,
                                const std::function<bool(const Report&)>& wanted, int limit)
{
    auto now = read_report(report);
    for (int press = 0; press < limit && now; ++press) {
        std::string before = now->line("focus");
        window.key("Tab");
        now = wait_for(
            report, [&](const Report& r) { return r.line("focus") != before; }, 20000ms);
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
    auto home = window_showing("search_input");
    ASSERT_TRUE(home);
    const Window& window = home->window;

    ASSERT_TRUE(tab_until(
        report, window, [](const Report& r) { return focus_is(r, "search_input"); }, 12))
        << "Tab never reached the search box; last report:\n"
        << last_report();
    window.type(std::string(query));
    window.key("Return");
    ASSERT_TRUE(wait_for(report, [&](const Report& r) {
        return r.line("route") == fmt::format("Search {}", query) &&
               r.widgets.contains(std::string(card_prefix) + first);
    })) << "Enter in the search box did not search";

    auto on_card = tab_until(
        report, window, [](const Report& r) { return r.line("focus").starts_with(card_prefix); }, 40);
    ASSERT_TRUE(on_card) << "Tab never reached a result; last report:\n" << last_report();
    std::string opened = on_card->line("focus").substr(card_prefix.size());
    window.key("Return");
    ASSERT_TRUE(wait_for(report, [&](const Report& r) { return r.playing(opened) && r.widgets.contains("like_btn"); }))
        << "Enter on a result did not open and play it; last report:\n"
        << last_report();

    ASSERT_TRUE(tab_until(
        report, window, [](const Report& r) { return focus_is(r, "like_btn"); }, 60))
        << "Tab never reached the like button; last report:\n"
        << last_report();
    window.key("space");
    ASSERT_TRUE(wait_for(report, [&](const Report& r) { return r.lists("liked", opened); }))
        << "Space on the like button did not like the video";

    window.key("Escape");
    ASSERT_TRUE(wait_for(report, [&](const Report& r) { return r.line("route") == fmt::format("Search {}", query); }))
        << "Escape did not go back to the results";

    window.key("ctrl+k");
    ASSERT_TRUE(
        wait_for(report, [](const Report& r) { return r.line("palette") == "1" && focus_is(r, "palette_input"); }))
        << "Ctrl+K did not open the palette with its input focused; last report:\n"
        << last_report();
    window.type(second);
    window.key("Return");
    auto from_palette = wait_for(report, [&](const Report& r) {
        return r.line("palette") == "0" && r.line("route") == fmt::format("Watch {}", second);
    });
    ASSERT_TRUE(from_palette) << "Enter in the palette did not open its first result; last report:\n" << last_report();
    EXPECT_TRUE(from_palette->lists("liked", opened)) << "the like was lost on the way";
    EXPECT_EQ(session.quit(), 0);
}

TEST_F(WindowInput, TheWindowIsNamedForTheProgramAndItsPageAndCtrlQEndsIt)
{
    std::string first(scripted_first_id);
    Session session(report);
    ASSERT_TRUE(session.started());
    auto home = window_showing("search_input");
    ASSERT_TRUE(home);
    const Window& window = home->window;
    auto named = [&](const std::string& name) { return poll_until([&] { return window.name() == name; }, 20000ms); };
    EXPECT_TRUE(named("Ambro — Home")) << window.name();

    auto results = search_showing(window, home->report, query, {std::string(card_prefix) + first});
    ASSERT_TRUE(results) << "no results; last report:\n" << last_report();
    window.click(*results, std::string(card_prefix) + first);
    ASSERT_TRUE(wait_for(report, [&](const Report& r) { return r.line("route") == "Watch " + first; }));
    EXPECT_TRUE(named("Ambro — Video " + first)) << "the video watched names the window: " << window.name();

    window.key("ctrl+q");
    EXPECT_EQ(session.wait_end(30s), 0) << "Ctrl+Q did not end the program";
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
    auto play_first = [&](const Window& window, const Report& start,
                          const std::string& shown) -> std::optional<Report> {
        auto results = search_showing(window, start, query, {"video_card_" + first});
        if (!results) return std::nullopt;
        window.click(*results, "video_card_" + first);
        return wait_for(report, [&](const Report& r) { return r.playing(first) && r.widgets.contains(shown); });
    };

    std::vector<PointerCase> cases{
        {"four clicks in place each toggle the navigation",
         {},
         [&](const Window& window, const Report& start) {
             move_to(window, start, "nav_toggle");
             std::string nav = start.line("nav");
             for (int click = 1; click <= 4; ++click) {
                 click_in_place(window);
                 nav = nav == "1" ? "0" : "1";
                 ASSERT_TRUE(wait_for(
                     report, [&](const Report& r) { return r.line("nav") == nav; }, 20000ms))
                     << "click " << click << " in place did not toggle the navigation";
             }
         }},
        {"clicks in place on like while a clip plays, the tree rebuilt between them",
         {},
         [&](const Window& window, const Report& start) {
             auto playing = play_first(window, start, "like_btn");
             ASSERT_TRUE(playing) << "the first result did not open and play; last report:\n" << last_report();
             move_to(window, *playing, "like_btn");
             for (int click = 1; click <= 3; ++click) {
                 // Rebuilt at least once since the last click: the position moved on.
                 auto before = read_report(report);
                 ASSERT_TRUE(before);
                 std::string at = before->line("player");
                 ASSERT_TRUE(wait_for(
                     report, [&](const Report& r) { return r.line("player") != at; }, 20000ms));
                 bool was = liked(*before, first);
                 click_in_place(window);
                 ASSERT_TRUE(wait_for(
                     report, [&](const Report& r) { return liked(r, first) != was; }, 20000ms))
                     << "click " << click << " in place did not toggle the like";
             }
         }},
        // The loop sleeps unless something asks for frames: a play pressed on a paused clip must keep
        // it running before the engine reports playing, with no pointer motion to wake it.
        {"a click in place pauses the clip and another plays it on without the pointer moving",
         {},
         [&](const Window& window, const Report& start) {
             auto playing = play_first(window, start, "watch_video_surface");
             ASSERT_TRUE(playing) << "the first result did not open and play; last report:\n" << last_report();
             move_to(window, *playing, "watch_video_surface");
             click_in_place(window);
             auto paused = wait_for(
                 report, [&](const Report& r) { return r.line("player").starts_with(first + " 0 "); }, 20000ms);
             ASSERT_TRUE(paused) << "a click on the playing clip did not pause it; last report:\n" << last_report();
             long held = std::stol(paused->line("player").substr(first.size() + 3));
             click_in_place(window);
             auto moving = wait_for(
                 report,
                 [&](const Report& r) {
                     std::stringstream player(r.line("player"));
                     std::string shown;
                     int on = 0;
                     long position = 0;
                     player >> shown >> on >> position;
                     return shown == first && on == 1 && position >= held + 2000;
                 },
                 20000ms);
             EXPECT_TRUE(moving) << "playback did not move on after play was pressed; last report:\n" << last_report();
         }},
        // The action search is modal: the wheel over its backdrop scrolls nothing beneath, and the
        // page scrolls again once it is closed.
        {"the wheel over the action search's backdrop leaves the page where it was",
         {"--route=home"},
         [&](const Window& window, const Report& start) {
             auto card =
                 std::ranges::find_if(start.widgets, [](const auto& w) { return w.first.starts_with(card_prefix); });
             ASSERT_NE(card, start.widgets.end()) << "no card on Home; last report:\n" << last_report();
             std::string id = card->first;
             double top = card->second[1];
             window.key("ctrl+k");
             auto open = wait_for(report, [](const Report& r) { return r.line("palette") == "1"; });
             ASSERT_TRUE(open) << "Ctrl+K did not open the palette; last report:\n" << last_report();
             // Below the dialog, over the backdrop and the cards beneath it.
             auto dialog = open->widgets.at("palette_card");
             tool(window.xdotool,
                  {"mousemove", "--window", window.id, fmt::format("{:.0f}", (dialog[0] + dialog[2]) / 2),
                   fmt::format("{:.0f}", dialog[3] + 40)});
             tool(window.xdotool, {"click", "--repeat", "3", "5"});
             window.key("Escape");
             auto closed = wait_for(report, [](const Report& r) { return r.line("palette") == "0"; });
             ASSERT_TRUE(closed) << "Escape did not close the palette; last report:\n" << last_report();
             ASSERT_TRUE(closed->widgets.contains(id));
             EXPECT_EQ(closed->widgets.at(id)[1], top) << "the page beneath the backdrop scrolled";
             // A scroll alone rebuilds nothing to report: the palette opened again reports where the page is.
             tool(window.xdotool, {"click", "--repeat", "3", "5"});
             window.key("ctrl+k");
             EXPECT_TRUE(wait_for(report,
                                  [&](const Report& r) {
                                      auto moved = r.widgets.find(id);
                                      return r.line("palette") == "1" &&
                                             (moved == r.widgets.end() || moved->second[1] < top);
                                  }))
                 << "the wheel did not scroll the page once the palette closed; last report:\n"
                 << last_report();
         }},
        // A preview fetches nothing, so no other frame follows the resize.
        {"a resize without input lays the window out again",
         {"--route=home"},
         [&](const Window& window, const Report& start) {
             ASSERT_EQ(start.line("nav"), "1");
             tool(window.xdotool, {"windowsize", "--sync", window.id, "700", "800"});
             // The drawer built for the wide window slides away once the narrow one is built.
             auto narrow = wait_for(
                 report,
                 [](const Report& r) {
                     auto rail = r.widgets.find("nav_home");
                     return r.line("window") == "700 800" && rail != r.widgets.end() && rail->second[2] <= 0;
                 },
                 20000ms);
             ASSERT_TRUE(narrow) << "the narrow window kept the wide layout; last report:\n" << last_report();
             EXPECT_EQ(narrow->line("nav"), "0");
             EXPECT_LE(narrow->widgets.at("search_input")[2], 700) << "the search box overflows the window";
         }},
        {"--size sizes the window",
         {"--size=500x700"},
         [&](const Window& window, const Report& start) {
             EXPECT_EQ(start.line("window"), "500 700");
             auto geometry = tool(window.xdotool, {"getwindowgeometry", window.id});
             EXPECT_NE(geometry.find("Geometry: 500x700"), std::string::npos) << geometry;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session session(report, c.args);
        ASSERT_TRUE(session.started());
        auto start = window_showing("nav_toggle");
        ASSERT_TRUE(start);
        c.act(start->window, start->report);
        EXPECT_EQ(session.quit(), 0);
    }
}

// Window tests that read what the window shows with xwd.
class WindowPictures : public WindowInput {
protected:
    void SetUp() override
    {
        WindowInput::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        auto found = find_program("xwd");
        if (!found) {
            if (on_ci()) FAIL() << "xwd is required (scripts/install-deps.sh)";
            GTEST_SKIP() << "xwd missing";
        }
        xwd = *found;
    }

    std::string xwd;
};

// A dump of the window, or an empty picture when xwd failed.
kesto_ui::Image window_picture(const std::string& xwd, const std::string& window_id)
{
    auto dump = kesto_spawn::run(xwd, {"-silent", "-id", window_id}, {1 << 24, 20000ms});
    if (!dump) return {};
    auto picture = test_support::read_xwd(dump->stdout_bytes);
    return picture ? std::move(*picture) : kesto_ui::Image{};
}

// The window once its frames settled: two dumps in a row alike; none when it never settled.
std::optional<kesto_ui::Image> settled_picture(const std::string& xwd, const std::string& window_id)
{
    kesto_ui::Image picture = window_picture(xwd, window_id);
    bool settled = poll_until(
        [&] {
            auto again = window_picture(xwd, window_id);
            bool same = !again.argb.empty() && again.argb == picture.argb;
            picture = std::move(again);
            return same;
        },
        30s);
    if (!settled) return std::nullopt;
    return picture;
}

// The pixels of the theme's accent, the focus ring's colour, inside a widget's box.
int accent_pixels(const kesto_ui::Image& picture, const std::array<double, 4>& box)
{
    const kesto_ui::Color accent = kesto_ui::Theme::dark().accent;
    auto channel = [](std::uint32_t pixel, int shift) { return int((pixel >> shift) & 0xff); };
    auto near = [](int a, float b) { return std::abs(a - int(std::lround(b * 255))) <= 3; };
    int count = 0;
    for (auto y = std::uint32_t(std::max(0.0, box[1])); y < std::min<double>(box[3], picture.height); ++y)
        for (auto x = std::uint32_t(std::max(0.0, box[0])); x < std::min<double>(box[2], picture.width); ++x) {
            std::uint32_t pixel = picture.argb[std::size_t(y) * picture.width + x];
            if (near(channel(pixel, 16), accent.r) && near(channel(pixel, 8), accent.g) &&
                near(channel(pixel, 0), accent.b))
                ++count;
        }
    return count;
}

// The wide window's rail, hidden with the navigation button, holds no stop of the Tab key; and the
// focus ring shows where the keyboard put the focus, not where a click did.
TEST_F(WindowPictures, TheHiddenRailIsNoStopAndTheFocusRingFollowsTheKeyboard)
{
    Session session(report, {"--route=home"});
    ASSERT_TRUE(session.started());
    auto start = window_showing("nav_toggle");
    ASSERT_TRUE(start);
    const Window& window = start->window;
    ASSERT_EQ(start->report.line("nav"), "1");
    window.click(start->report, "nav_toggle");
    ASSERT_TRUE(wait_for(
        report, [](const Report& r) { return r.line("nav") == "0"; }, 20000ms))
        << "the navigation button did not hide the rail";

    // Once round every stop: the focus comes back to where it began.
    std::vector<std::string> visited;
    auto now = read_report(report);
    ASSERT_TRUE(now);
    for (int press = 0; press < 80; ++press) {
        std::string before = now->line("focus");
        window.key("Tab");
        now = wait_for(
            report, [&](const Report& r) { return r.line("focus") != before; }, 20000ms);
        ASSERT_TRUE(now) << "Tab did not move the focus; last report:\n" << last_report();
        std::string focus = now->line("focus");
        if (std::ranges::find(visited, focus) != visited.end()) break;
        visited.push_back(focus);
    }
    ASSERT_GT(visited.size(), 3u);
    for (const std::string& focus : visited)
        EXPECT_TRUE(!focus.starts_with("nav_") || focus == "nav_toggle")
            << focus << " of the hidden rail took the focus";

    // Two clicks on the navigation button leave the rail hidden and the focus on the button.
    auto shown = read_report(report);
    ASSERT_TRUE(shown);
    const auto box = shown->widgets.at("nav_toggle");
    window.click(*shown, "nav_toggle");
    ASSERT_TRUE(wait_for(
        report, [](const Report& r) { return r.line("nav") == "1"; }, 20000ms));
    window.click(*shown, "nav_toggle");
    auto clicked = wait_for(
        report, [](const Report& r) { return r.line("nav") == "0" && r.line("focus") == "nav_toggle"; }, 20000ms);
    ASSERT_TRUE(clicked) << "the clicks did not leave the focus on the button; last report:\n" << last_report();
    auto after_clicks_picture = settled_picture(xwd, window.id);
    ASSERT_TRUE(after_clicks_picture) << "the window never settled";
    const int after_clicks = accent_pixels(*after_clicks_picture, box);

    window.key("shift+Tab");
    ASSERT_TRUE(wait_for(
        report, [](const Report& r) { return r.line("focus") != "nav_toggle"; }, 20000ms));
    window.key("Tab");
    ASSERT_TRUE(wait_for(
        report, [](const Report& r) { return r.line("focus") == "nav_toggle"; }, 20000ms));
    auto after_keys_picture = settled_picture(xwd, window.id);
    ASSERT_TRUE(after_keys_picture) << "the window never settled";
    const int after_keys = accent_pixels(*after_keys_picture, box);
    // The ring runs two pixels wide round the inside of the button.
    const int ring = int(2 * ((box[2] - box[0]) + (box[3] - box[1])));
    EXPECT_LT(after_clicks, ring / 4) << "a ring shows after a click";
    EXPECT_GT(after_keys - after_clicks, ring) << "no ring shows where the keyboard put the focus";
    EXPECT_EQ(session.quit(), 0);
}

// The rows of `after` that changed and now show what `before` showed further down, within
// columns [x0, x1), for the one upward shift that explains the most of them.
int rows_moved_up(const kesto_ui::Image& before, const kesto_ui::Image& after, std::uint32_t x0, std::uint32_t x1)
{
    auto row_hashes = [&](const kesto_ui::Image& image) {
        std::vector<std::size_t> hashes;
        for (std::uint32_t y = 0; y < image.height; ++y) {
            const auto* row = image.argb.data() + std::size_t(y) * image.width + x0;
            hashes.push_back(std::hash<std::string_view>{}(
                std::string_view(reinterpret_cast<const char*>(row), std::size_t(x1 - x0) * sizeof *row)));
        }
        return hashes;
    };
    auto was = row_hashes(before), now = row_hashes(after);
    int best = 0;
    for (std::size_t dy = 1; dy < was.size(); ++dy) {
        int moved = 0;
        for (std::size_t y = 0; y + dy < was.size(); ++y)
            if (now[y] != was[y] && now[y] == was[y + dy]) ++moved;
        best = std::max(best, moved);
    }
    return best;
}

// The wheel turned over the page before the pointer ever moved in the window: the pointer rests
// where the X server put it, and the window hears of it only from its entry, before the page is
// built.
TEST_F(WindowPictures, TheWheelScrollsThePageBeforeThePointerMoved)
{
    Session session(report, {"--route=home"});
    ASSERT_TRUE(session.started());
    auto start = wait_for(report, [](const Report& r) { return r.widgets.contains("nav_toggle"); });
    ASSERT_TRUE(start) << "the window never showed; last report:\n" << last_report();
    std::string id = tool(*xdotool, {"search", "--sync", "--class", "ambro"});
    id = id.substr(0, id.find('\n'));
    ASSERT_FALSE(id.empty());
    // Window and screen share their top left corner; the pointer is over the cards, right of the rail.
    auto geometry = tool(*xdotool, {"getwindowgeometry", id});
    ASSERT_NE(geometry.find("Position: 0,0"), std::string::npos) << geometry;
    auto location = tool(*xdotool, {"getmouselocation", "--shell"});
    int pointer_x = 0, pointer_y = 0;
    ASSERT_EQ(std::sscanf(location.c_str(), "X=%d\nY=%d", &pointer_x, &pointer_y), 2) << location;
    auto rail = start->widgets.at("nav_home");
    ASSERT_GT(pointer_x, rail[2] + 8) << location;
    ASSERT_GT(pointer_y, 100) << location;

    auto shot = [&] { return window_picture(xwd, id); };
    // The first frames settled.
    auto settled = settled_picture(xwd, id);
    ASSERT_TRUE(settled) << "the window never settled";
    kesto_ui::Image before = std::move(*settled);

    tool(*xdotool, {"click", "--repeat", "3", "5"});
    const std::uint32_t x0 = std::uint32_t(rail[2]) + 8, x1 = before.width - 24;
    int moved = 0;
    EXPECT_TRUE(poll_until(
        [&] {
            auto after = shot();
            moved =
                after.width == before.width && after.height == before.height ? rows_moved_up(before, after, x0, x1) : 0;
            return moved >= 200;
        },
        30s))
        << "the page did not scroll: " << moved << " rows moved up";

    // Moved partly off the screen and back, the window shows what it showed: the X server moved the
    // scrolled rows, the window's own copy of them did not follow, and what was lost is shown again.
    auto scrolled = settled_picture(xwd, id);
    ASSERT_TRUE(scrolled) << "the window never settled";
    tool(*xdotool, {"windowmove", "--sync", id, "-400", "0"});
    tool(*xdotool, {"windowmove", "--sync", id, "0", "0"});
    auto again = settled_picture(xwd, id);
    ASSERT_TRUE(again) << "the window never settled";
    EXPECT_TRUE(again->argb == scrolled->argb) << "the window shown again differs from the scrolled one";
    EXPECT_EQ(session.quit(), 0);
}

} // namespace
