// The program a user starts, under Xvfb, with every service at loopback fakes: a scripted yt-dlp
// (search, trending, details, streams), images and a clip generated here. Start, search, open a
// result, it plays, like it, go back, queue another, quit; start again: the like, the queue and
// the history entry are still there. The same on a full disk: the quit waits, saying so, until
// space is back. A quit request ends an idle window whichever thread takes it. And a service
// answering with a huge title leaves the window answering input.
#include "e2e_support.hpp"

#include "base/hex.hpp"
#include "test_support/files.hpp"

#include "../library_fixtures.hpp"
#include "../scripted_ytdlp.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <string>

namespace {

using namespace ambro::app::e2e;
using ambro::app::testing::library_with_unreadable_changes;
using ambro::app::testing::scripted_first_id;
using ambro::app::testing::scripted_second_id;
constexpr std::string_view query = "donuts";

using EndToEnd = WindowTest;

TEST_F(EndToEnd, SearchOpenPlayLikeQueueAndEverythingSurvivesARestart)
{
    std::string first(scripted_first_id), second(scripted_second_id);
    {
        Session session(report);
        ASSERT_TRUE(session.started());
        auto home = window_showing("search_input");
        ASSERT_TRUE(home);
        const Window& pointer = home->window;
        auto results = search_showing(pointer, home->report, query, {"video_card_" + first});
        ASSERT_TRUE(results) << "no search results";

        pointer.click(*results, "video_card_" + first);
        auto playing =
            wait_for(report, [&](const Report& r) { return r.playing(first) && r.widgets.contains("like_btn"); });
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
        EXPECT_TRUE(again) << "the like, the queue or the history entry was lost; last report:\n" << last_report();
        EXPECT_EQ(session.quit(), 0);
    }
}

TEST_F(EndToEnd, AQuitOnAFullDiskWaitsUntilTheLikeAndTheHistoryEntryAreSaved)
{
    std::string first(scripted_first_id);
    auto notices_say = [&](std::string_view text) {
        return wait_for(report, [&](const Report& r) { return r.line("notices").find(text) != std::string::npos; });
    };
    {
        Session session(report);
        ASSERT_TRUE(session.started());
        auto home = window_showing("search_input");
        ASSERT_TRUE(home);
        ASSERT_TRUE(set_disk_full(session.pid(), true));
        const Window& pointer = home->window;
        auto results = search_showing(pointer, home->report, query, {"video_card_" + first});
        ASSERT_TRUE(results) << "no search results";
        pointer.click(*results, "video_card_" + first);
        auto opened = wait_for(
            report, [&](const Report& r) { return r.lists("history", first) && r.widgets.contains("like_btn"); });
        ASSERT_TRUE(opened) << "the video did not open; last report:\n" << last_report();
        pointer.click(*opened, "like_btn");
        ASSERT_TRUE(wait_for(report, [&](const Report& r) { return r.lists("liked", first); }))
            << "the like did not land";
        EXPECT_TRUE(notices_say("Your library could not be saved")) << last_report();
        EXPECT_TRUE(notices_say("Your watch history could not be saved")) << last_report();

        // The quit cannot save: the window stays and says why.
        session.ask_to_quit();
        ASSERT_TRUE(notices_say("stays open")) << "the quit did not say why it waits; last report:\n" << last_report();
        // Space comes back: the waiting quit saves and ends.
        ASSERT_TRUE(set_disk_full(session.pid(), false));
        EXPECT_EQ(session.wait_end(std::chrono::seconds(60)), 0) << "the quit did not end once space was back";
    }
    {
        Session session(report);
        ASSERT_TRUE(session.started());
        auto again =
            wait_for(report, [&](const Report& r) { return r.lists("liked", first) && r.lists("history", first); });
        EXPECT_TRUE(again) << "the like or the history entry was lost; last report:\n" << last_report();
        EXPECT_EQ(session.quit(), 0);
    }
}

TEST_F(EndToEnd, ALibraryOfANewerVersionShowsItsQueueRefusesASwitchAndIsLeftAsItIs)
{
    const auto path = dir / "data" / "kesto" / "ambro" / "library.automerge";
    const base::Bytes written = *base::from_hex(library_with_unreadable_changes);
    const std::string bytes(written.begin(), written.end());
    test_support::write_file(path, bytes);
    {
        Session session(report, {"--route", "settings"});
        ASSERT_TRUE(session.started());
        auto shown = window_showing("switch_comments");
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->report.lists("queue", "vid_donut")) << last_report();
        shown->window.click(shown->report, "switch_comments");
        ASSERT_TRUE(wait_for(report,
                             [&](const Report& r) {
                                 return r.line("notices").find(
                                            "this library was saved by a newer version and is read-only here") !=
                                        std::string::npos;
                             }))
            << "the switch was not refused in words; last report:\n"
            << last_report();
        // The quit says again what was not saved and waits; closing again ends it as unsaved.
        session.ask_to_quit();
        ASSERT_TRUE(wait_for(report,
                             [&](const Report& r) {
                                 return r.line("notices").find("One change you made was not saved") !=
                                        std::string::npos;
                             }))
            << "the quit did not say what was not saved; last report:\n"
            << last_report();
        EXPECT_EQ(session.quit(), 1);
    }
    EXPECT_EQ(test_support::read_file(path), bytes) << "the newer version's file was written over";
}

TEST_F(EndToEnd, AQuitRequestEndsAnIdleWindowWhicheverThreadTakesIt)
{
    // The kernel hands a signal sent to the program to any of its threads. The window, asleep on the
    // main thread with nothing to draw, must still end, and as closing it does.
    Session session(report);
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(window_showing("search_input"));
    std::string drawn;
    ASSERT_TRUE(poll_until(
        [&, since = std::chrono::steady_clock::now()]() mutable {
            auto now_drawn = last_report();
            if (now_drawn != drawn) {
                drawn = std::move(now_drawn);
                since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - since > std::chrono::seconds(1);
        },
        std::chrono::seconds(60)))
        << "the window never settled";
    EXPECT_EQ(session.quit_through_another_thread(), 0);
}

TEST_F(EndToEnd, AHugeRemoteTitleLeavesTheWindowAnswering)
{
    // A DeArrow title of 3 MB, one unbroken word: laid out whole it held the window for a minute.
    const std::string huge(std::size_t{3} << 20, 'W');
    services->server().route("/api/branding",
                             loopback::Reply::text(200, R"({"titles":[{"title":")" + huge +
                                                            R"(","votes":9,"locked":true}],"thumbnails":[]})"));
    std::string first(scripted_first_id);

    Session session(report);
    ASSERT_TRUE(session.started());
    auto home = window_showing("search_input");
    ASSERT_TRUE(home);
    const Window& pointer = home->window;
    auto results = search_showing(pointer, home->report, query, {"video_card_" + first});
    ASSERT_TRUE(results) << "no search results";
    pointer.click(*results, "video_card_" + first);
    // Drawn with the huge title: the report is written after the layout that holds it.
    auto titled = wait_for(
        report, [&](const Report& r) { return !r.line("dearrow_" + first).empty() && r.widgets.contains("back_btn"); });
    ASSERT_TRUE(titled) << "the page with the DeArrow title was never laid out" << test_support::read_file(report);
    EXPECT_LE(std::stoul(titled->line("dearrow_" + first)), 4096u);

    // The window still answers: far less than the bound, which only covers a busy sanitized run.
    pointer.click(*titled, "back_btn");
    EXPECT_TRUE(wait_for(
        report, [&](const Report& r) { return r.line("route") == fmt::format("Search {}", query); },
        std::chrono::seconds(20)))
        << "the window stopped answering input";
    EXPECT_EQ(session.quit(), 0);
}

} // namespace
