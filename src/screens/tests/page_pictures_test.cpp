/*
 * Builds the watch, queue and search pages from sample data, lays them out off screen and checks
 * that no row of the dumped tree passes the frame's edges. A table of shots pairs a look with a
 * step that edits a fresh model and a step that builds the page from it. Each shot goes through
 * the same path: prepare, build, show in the application shell, dump, measure, draw, and keep a
 * picture if a folder is set. Three pages are then repeated bare in a 600-wide frame. One video
 * player is shared by the watch pages.
 */
#include "page_fixture.hpp"

#include "library/sample.hpp"
#include "screens/screens.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ambro::screens {
namespace {

using kesto_ui::widget::video_player::VideoPlayer;

// Each page of the sample library drawn in the application's shell at the window size: nothing
// reaches past the window's
// right edge, and each draws. With AMBRO_SCREEN_SHOTS set the pictures are written there for a
// person to look at (AMBRO_SCREEN_SHOTS_HEIGHT makes the frame taller to show whole pages).
enum class Look { Dark, LargeText, Light, HighContrast };

// Dark leaves the switch and reaches the final return, so the function has a value on that path
// too. Only LargeText goes through theme_at, with a text scale of 1.5.
kesto_ui::Theme theme_of(Look look)
{
    switch (look) {
    case Look::LargeText: return testing::theme_at(1.5f);
    case Look::Light: return kesto_ui::Theme::light();
    case Look::HighContrast: return kesto_ui::Theme::high_contrast();
    case Look::Dark: break;
    }
    return kesto_ui::Theme::dark();
}

// The name serves as both the failure message and the picture's file name, so two shots should not
// share one. prepare must run before build, because build only gets a const model.
struct Shot {
    std::string name;
    Look look;
    std::function<void(AmbroModel&)> prepare;
    std::function<Scrollable(const AmbroModel&, const LayoutContext&, const SharedPendingInvocations&)> build;
};

TEST(PagePicturesTest, SamplePagesDrawWithinTheWindow)
{
    auto player = widgets::player_host::new_shared_player(VideoPlayer());
    // The content area beside the 86-wide rail, as the application lays the pages out.
    const double width = testing::window_width - 86.0;
    // The id is copied into the inner lambda because it is a parameter of the outer one and is
    // gone by the time the shot is built. The player and the width are taken by reference, as they
    // live in the test body until the last shot is done.
    auto watch = [&](std::string id) {
        return [&, id](const AmbroModel& m, const LayoutContext& ctx, const SharedPendingInvocations& p) {
            return watch_screen(m, ctx, p, std::nullopt, id, player, width, testing::window_height);
        };
    };
    auto queue = [&](const AmbroModel& m, const LayoutContext& ctx, const SharedPendingInvocations& p) {
        return queue_screen(card_sources(m), m.fetch_status, ctx, p, std::nullopt, width);
    };
    auto search = [](std::string query) {
        return [query](const AmbroModel& m, const LayoutContext& ctx, const SharedPendingInvocations& p) {
            return search_screen(m, ctx, p, std::nullopt, query);
        };
    };
    auto nothing = [](AmbroModel&) {};
    const Look dark = Look::Dark;
    const Look large = Look::LargeText;
    // Text that is hard to lay out: unbroken runs of 60 to 200 letters give a line no space to
    // wrap at, and right-to-left words, joined emoji and combining marks are mixed in. It edits
    // the first video and that video's first comment, so the sample needs at least one of each.
    auto remote_text = [](AmbroModel& m) {
        Video& video = m.fetched.videos.front();
        video.title =
            "https://example.invalid/" + std::string(150, 'w') + " مرحبا بالعالم 👩\u200d👩\u200d👧 Cafe\u0301";
        video.dearrow_title.reset();
        video.description = "<b>not bold</b> שלום עולם " + std::string(200, 'x');
        video.comments.front().text = "👍🏽👍🏽👍🏽 Z\u0351\u0352\u0353a\u0300lgo " + std::string(160, 'z');
        video.comments.front().author = "مستخدم_" + std::string(60, 'u');
    };
    const std::vector<Shot> shots{
        {"watch", dark,
         [](AmbroModel& m) {
             m.library.settings.sponsor_categories["intro"] = SponsorMode::Show;
             m.playback.position = 5;
             m.screen.push_notice("Link copied to the clipboard");
         },
         watch("vid_async_compositor")},
        {"watch_large_text", large, nothing, watch("vid_black_holes")},
        {"watch_unknown", dark, nothing, watch("vid_missing")},
        {"watch_remote_text", dark, remote_text, watch("vid_async_compositor")},
        {"watch_light", Look::Light, nothing, watch("vid_donut")},
        {"watch_high_contrast", Look::HighContrast, nothing, watch("vid_privacy")},
        {"queue", dark,
         [](AmbroModel& m) {
             m.library.queue = {"vid_donut", "vid_unknown", "vid_privacy"};
         },
         queue},
        {"queue_empty", dark, nothing, queue},
        {"queue_empty_large_text", large, nothing, queue},
        {"search_music", dark,
         [](AmbroModel& m) {
             // The stored query has to be the one the page is built with, here "music", for the
             // two channels to count as results of that search.
             m.fetched.results_query = "music";
             m.fetched.result_channel_ids = {"ch_timbre", "ch_lullwave"};
         },
         search("music")},
        {"search_one", dark, nothing, search("vocoder")},
        {"search_light", Look::Light, nothing, search("science")},
        {"search_high_contrast", Look::HighContrast, nothing, search("science")},
        {"search_loading", dark, [](AmbroModel& m) { m.fetch_status.search_loading = true; }, search("music")},
        {"search_delayed", dark,
         [](AmbroModel& m) { m.fetch_status.search_error = "search: the catalogue did not answer"; }, search("music")},
        {"search_empty_query", dark, nothing, search(" ")},
    };
    // A taller frame shows a whole page at once; the pages themselves still see an 800-high window.
    const char* tall = std::getenv("AMBRO_SCREEN_SHOTS_HEIGHT");
    const std::uint32_t height = tall ? std::uint32_t(std::atoi(tall)) : testing::window_height;
    // Four frames serve all sixteen shots. A frame's theme and size are fixed when it is built,
    // hence one per look, and each show replaces the page before it.
    std::map<Look, std::unique_ptr<testing::ScreenFrame>> frames;
    for (Look look : {Look::Dark, Look::LargeText, Look::Light, Look::HighContrast})
        frames[look] = std::make_unique<testing::ScreenFrame>(theme_of(look), testing::window_width, height);
    for (const Shot& shot : shots) {
        // A new model per shot keeps one shot's edits, such as a queue or a search error, out of
        // the next.
        AmbroModel model = sample_catalogue();
        shot.prepare(model);
        auto pending = new_pending_invocations();
        testing::ScreenFrame& frame = *frames[shot.look];
        // The page is built with the context of the very frame that lays it out, so both use the
        // same theme and text renderer. The shell runs with its default options, whose rail of 86
        // is the figure taken off 1280 to get the page width of 1194; change them together. A
        // failed layout ends the test, since the bounds read below would mean nothing.
        ASSERT_TRUE(frame.show(
            testing::app_shell(model, frame.context(), pending, shot.build(model, frame.context(), pending))));
        testing::Dump dump(frame.tree());
        // Comparing with an empty list, instead of testing for emptiness, makes a failure print
        // the offending rows.
        EXPECT_EQ(testing::overflowing(dump, testing::window_width), std::vector<std::string>{}) << shot.name;
        // Drawn here even when no pictures are wanted: without a folder keep_picture returns
        // before it draws anything, and the drawing would go untested.
        frame.shot().draw(frame.root());
        EXPECT_EQ(testing::keep_picture(frame, shot.name), "") << shot.name;
    }
    // A compact window hides the rail: the pages take the whole width and stack.
    constexpr std::uint32_t narrow = 600;
    AmbroModel model = sample_catalogue();
    model.library.queue = {"vid_donut", "vid_privacy"};
    model.fetched.results_query = "music";
    model.fetched.result_channel_ids = {"ch_timbre"};
    auto pending = new_pending_invocations();
    // The three pages are all built from the one model before the first is shown, and each is then
    // moved into the frame in turn.
    auto narrow_pages = [&](const LayoutContext& ctx) {
        std::vector<std::pair<std::string, Scrollable>> pages;
        pages.emplace_back("watch_narrow", watch_screen(model, ctx, pending, std::nullopt, "vid_async_compositor",
                                                        player, narrow, testing::window_height));
        pages.emplace_back("queue_narrow",
                           queue_screen(card_sources(model), model.fetch_status, ctx, pending, std::nullopt, narrow));
        // search_screen takes no width, unlike the other two, so only the frame's 600 makes this
        // page narrow.
        pages.emplace_back("search_narrow", search_screen(model, ctx, pending, std::nullopt, "music"));
        return pages;
    };
    testing::ScreenFrame frame(theme_of(dark), narrow, height);
    for (auto& [name, page] : narrow_pages(frame.context())) {
        testing::Dump dump = testing::show_page(frame, std::move(page));
        EXPECT_EQ(testing::overflowing(dump, narrow), std::vector<std::string>{}) << name;
        frame.shot().draw(frame.root());
        EXPECT_EQ(testing::keep_picture(frame, name), "") << name;
    }
}

} // namespace
} // namespace ambro::screens
