/*
 * Tests the application's state as its builder steps leave it: navigation sizes, launch routes,
 * previews, playback, published text, history errors and the start of live services. Each case
 * gets an application from a Harness, mostly through a chain of with_ steps, and reads the result
 * from its model and parts. The live service cases also depend on the order of frames, since the
 * hooks are expected to run in the second sync and not before.
 */
#include "app_harness.hpp"

#include <test_support/files.hpp>

#include <kesto_ui/video/video_player.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace ambro::app {
namespace {

using testing::Harness;

TEST(AppMetrics, CompactThresholdAndRailWidth)
{
    struct Case {
        double width;
        float text_scale;
        bool compact;
        double rail;
    };
    // The limit itself is not compact: 760 is wide and 759.9 compact at scale 1, as are 1760 and
    // 1759 at scale 1.5. The rail is 86 or 264 wide by scale, but in a 400 wide window at scale
    // 1.5 it takes the full 400, while at 481 it is back to 264. Negative and NaN widths count as
    // compact and keep the plain rail.
    std::vector<Case> cases{
        {760.0, 1.0f, false, 86.0},  {759.9, 1.0f, true, 86.0},    {0.0, 1.0f, true, 86.0},
        {1759.0, 1.5f, true, 264.0}, {1760.0, 1.5f, false, 264.0}, {400.0, 1.5f, true, 400.0},
        {481.0, 1.5f, true, 264.0},  {-5.0, 1.0f, true, 86.0},     {NAN, 1.0f, true, 86.0},
    };
    Harness harness;
    for (const auto& c : cases) {
        AmbroApp app = harness.app().with_viewport_size(c.width, 800.0);
        app.navigation().set_text_scale(c.text_scale);
        // All cases share the checks below, so the width tells which one failed.
        SCOPED_TRACE(c.width);
        EXPECT_EQ(app.navigation().is_compact(), c.compact);
        EXPECT_DOUBLE_EQ(app.navigation().rail_width(), c.rail);
        // Also fails for NaN, which compares false, so the -5 and NaN cases must come out as
        // usable bounds.
        EXPECT_GE(app.bounds().x1, 0.0);
    }
}

TEST(AppMetrics, NavigationStatesAndContentWidth)
{
    Harness harness;
    AmbroApp wide = harness.app().with_viewport_size(1000.0, 800.0);
    EXPECT_TRUE(wide.navigation().visible());
    // A wide window sets the rail beside the content, leaving 914.
    EXPECT_DOUBLE_EQ(wide.navigation().content_width(), 1000.0 - 86.0);
    wide.navigation().collapse_if_compact();
    // Collapsing must leave a wide window alone; the same call on the narrow one below turns Shown
    // into Hidden.
    EXPECT_EQ(wide.navigation().state(), NavState::Automatic);
    wide.navigation().set_state(NavState::Hidden);
    EXPECT_FALSE(wide.navigation().visible());
    EXPECT_DOUBLE_EQ(wide.navigation().content_width(), 1000.0);

    AmbroApp narrow = harness.app().with_viewport_size(700.0, 800.0);
    EXPECT_FALSE(narrow.navigation().visible());
    narrow.navigation().set_state(NavState::Shown);
    EXPECT_TRUE(narrow.navigation().visible());
    // In a compact window the shown navigation takes nothing from the content, which keeps all
    // 700.
    EXPECT_DOUBLE_EQ(narrow.navigation().content_width(), 700.0);
    narrow.navigation().collapse_if_compact();
    EXPECT_EQ(narrow.navigation().state(), NavState::Hidden);
}

TEST(AppState, BuilderSteps)
{
    Harness harness;
    AmbroApp search = harness.app().with_launch_route(route::Search{"cats"});
    EXPECT_EQ(search.model().screen.search_query, "cats");
    EXPECT_EQ(search.search_text()->read(), "cats");
    // The launch route takes the place of the start page, so there is nothing to go back to.
    EXPECT_FALSE(search.navigation().back_stack().can_go_back());

    AmbroApp offline = harness.app().with_offline_empty_state();
    EXPECT_TRUE(offline.model().fetched.videos.empty());
    EXPECT_EQ(offline.model().fetch_status.status.text, "offline — network unavailable");
    EXPECT_EQ(offline.model().history.owner, "user:test");

    AmbroApp wide_preview = harness.app().with_viewport_size(1280, 800).with_device_sync_preview();
    // The preview's scroll offset depends on the viewport, so the width must be set first: 1280
    // gives 930 and 600 gives 1330.
    EXPECT_EQ(wide_preview.navigation().scroll_offset("settings")->y, 930.0f);
    EXPECT_EQ(wide_preview.history().devices().status.text, "Two devices are ready; one awaits your approval.");
    AmbroApp narrow_preview = harness.app().with_viewport_size(600, 800).with_device_sync_preview();
    EXPECT_EQ(narrow_preview.navigation().scroll_offset("settings")->y, 1330.0f);

    AmbroApp demo = harness.app().with_demo_playback();
    ASSERT_TRUE(std::holds_alternative<route::Watch>(demo.model().screen.route));
    EXPECT_EQ(demo.playback().player_video(), std::get<route::Watch>(demo.model().screen.route).video_id);
    EXPECT_TRUE(demo.playback().player()->engine()->is_synthesized());

    AmbroApp paused = harness.app().with_demo_clip_paused("clip");
    EXPECT_EQ(paused.playback().player_video(), "clip");
    EXPECT_FALSE(paused.playback().player()->is_playing());

    AmbroApp playing = harness.app().with_playing_video(
        "clip", kesto_player::engine::MediaSource::url(std::string(default_demo_clip_url)));
    EXPECT_EQ(playing.playback().player_video(), "clip");
    // A lower bound, as the video is playing and its position may move on before the check.
    EXPECT_GE(playing.playback().player()->engine()->position_ms(), 30'000);

    AmbroModel model = empty_model();
    model.screen.search_query = "typed";
    model.screen.palette_query = "pal";
    AmbroApp given = harness.app().with_model(model);
    EXPECT_EQ(given.search_text()->read(), "typed");
    EXPECT_EQ(given.palette_text()->read(), "pal");
    // A model given from outside comes with a history store that has no file, so the test's model
    // is not tied to one on disk.
    EXPECT_FALSE(given.history().store().path.has_value());
}

TEST(AppState, PublishTextRefusedAfterClose)
{
    TextCell cell = new_published_text("old");
    EXPECT_EQ(publish_text(cell, "new"), 1u);
    cell->publication().close();
    // A closed publication answers with no version and leaves both the text and version 1 as they
    // were.
    EXPECT_EQ(publish_text(cell, "newer"), std::nullopt);
    EXPECT_EQ(cell->read(), "new");
    EXPECT_EQ(cell->version(), 1u);
}

// Nothing the first frame does not draw starts before it is on screen: the second frame starts
// the engine, device sync, the image store and the first fetch.
TEST(AppState, LiveServicesStartEmptyAndLoadingAndStartWithTheSecondFrame)
{
    Harness harness;
    AmbroApp app = with_live_services(harness.app());
    EXPECT_TRUE(app.model().fetched.videos.empty());
    EXPECT_TRUE(app.model().fetch_status.trending_loading);
    EXPECT_EQ(app.model().history.owner, "user:test");
    // Run twice, before any frame and after the first, to show that neither building nor the first
    // sync starts a service.
    auto nothing_started = [&] {
        EXPECT_EQ(app.playback().player()->engine(), nullptr);
        EXPECT_NE(app.history().devices().status.kind, SyncStatusKind::Ready);
        EXPECT_FALSE(app.images().has_value());
        EXPECT_EQ(harness.fetch_spawns, 0);
    };
    nothing_started();
    harness.sync(app);
    nothing_started();
    auto due = app.next_wake_deadline();
    ASSERT_TRUE(due) << "the second frame must follow the first at once";
    // The deadline must already have passed: a later one would let the loop sleep and delay the
    // services.
    EXPECT_LE(*due, std::chrono::steady_clock::now());

    harness.sync(app);
    EXPECT_NE(app.playback().player()->engine(), nullptr);
    EXPECT_EQ(app.history().devices().status.kind, SyncStatusKind::Ready);
    EXPECT_TRUE(app.images().has_value());
    EXPECT_EQ(harness.fetch_spawns, 1);
    auto requests = harness.take_requests();
    // Exactly one request: the start must not ask for the trending list twice.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<api::fetch_request::Trending>(requests[0]));
    // Device sync hears of the library once it runs.
    auto commands = harness.take_sync_commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<sync_command::Sync>(commands[0]));
}

TEST(AppState, UnreadableHistoryIsReportedAndSurvivesLiveServices)
{
    Harness harness;
    // Written before the application is built, because building it opens the history.
    test_support::write_file(owner_history_path(harness.dir.path(), "user:test"), "not a history document");
    AmbroApp offline = harness.app();
    EXPECT_EQ(offline.model().history.error, std::string(history_open_failed_text));
    AmbroApp live = with_live_services(harness.app());
    // Live services begin with an empty model, so this checks that the error is carried over into
    // it.
    EXPECT_EQ(live.model().history.error, std::string(history_open_failed_text));

    // Opening a video records nothing and keeps the file as it was.
    live.playback().open_video("abc");
    EXPECT_TRUE(live.model().history.video_ids.empty());
    // The bytes must be the same: a history that cannot be read may still be of use to its owner
    // and must not be replaced by an empty one.
    EXPECT_EQ(test_support::read_file(owner_history_path(harness.dir.path(), "user:test")), "not a history document");
}

} // namespace
} // namespace ambro::app
