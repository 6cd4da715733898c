#include "app_harness.hpp"

#include "screens/tests/screen_frame.hpp"

#include <kesto_ui/video/video_player.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>

namespace ambro::app {
namespace {

using testing::Harness;
using testing::sample_video;
using testing::ShotSurface;
namespace fetched = api::fetch_event;

// Opens the video in the live application and hands over its stream as the worker does.
void open_streamed_video(Harness& harness, AmbroApp& app, ShotSurface& surface, const std::string& id)
{
    harness.carry_out(app, intent::OpenVideo{id});
    harness.draw_frame(app, surface);
    harness.send_event(fetched::Stream{id, std::string(default_demo_clip_url), "720p", true});
    harness.draw_frame(app, surface);
    ASSERT_EQ(app.playback().player_video(), id);
}

AmbroModel watch_model()
{
    AmbroModel model = empty_model();
    Video a = sample_video("a", "chan", 600);
    a.sponsor = {Segment{SponsorCategory::Sponsor, 10.0, 20.0, 1}};
    model.fetched.videos = {a, sample_video("b", "chan", 300)};
    model.fetched.related["a"] = {"b"};
    model.library.settings.sponsorblock = true;
    model.library.settings.autoplay = true;
    model.screen.route = route::Watch{"a"};
    return model;
}

TEST(AppPlayback, OneSkipPerSegmentEntry)
{
    Harness harness;
    AmbroApp app = harness.app().with_model(watch_model());
    // The player gets its engine as the second frame gives it one: it seeks from then on.
    app.start_services();
    // A position the playhead reports, or one a seek of the user's lands on.
    enum class By { Report, Seek };
    struct Step {
        double position;
        By by;
        bool skips;
    };
    std::vector<Step> steps{
        {9.9, By::Report, false},
        {10.0, By::Report, true},
        // The seek has not landed: the playhead still reads inside the segment.
        {12.0, By::Report, false},
        {20.0, By::Report, false},
        // A late report from before the seek landed.
        {15.0, By::Report, false},
        {25.0, By::Report, false},
        // The user seeks back into the segment just skipped: a new entry, skipped again.
        {15.0, By::Seek, true},
        {20.0, By::Report, false},
        // Back before the segment, then into it again: skipped again.
        {5.0, By::Seek, false},
        {11.0, By::Report, true},
    };
    std::size_t notices = 0;
    for (const auto& step : steps) {
        if (step.by == By::Seek) app.playback().player()->seek(static_cast<std::int64_t>(step.position * 1000.0));
        app.playback().set_position(step.position);
        EXPECT_EQ(app.playback().sponsor_skip(), step.skips) << step.position;
        if (step.skips) {
            ++notices;
            EXPECT_DOUBLE_EQ(app.model().playback.position, 20.0);
            EXPECT_EQ(app.model().screen.notices.front(), "Skipped Sponsor (0:10–0:20)");
        }
    }
    EXPECT_EQ(app.model().screen.notices.size(), notices);

    // The user seeks back into the middle of the segment just skipped: skipped again.
    harness.carry_out(app, intent::SeekFraction{15.0 / 600.0});
    EXPECT_DOUBLE_EQ(app.model().playback.position, 20.0);
    EXPECT_EQ(app.model().screen.notices.size(), notices + 1);
}

kesto_ui::widget::Widget* widget_with_id(kesto_ui::widget::Widget& widget, std::string_view id)
{
    if (widget.id() == id) return &widget;
    for (auto& child : widget.children_mut())
        if (auto* found = widget_with_id(*child, id)) return found;
    return nullptr;
}

// The player's own controls seek without the application asking: a click on its timeline and
// the left arrow key each take the playhead back into the segment just skipped, which is
// skipped again.
TEST(AppPlayback, SeekingBackWithThePlayersControlsSkipsTheSegmentAgain)
{
    Harness harness;
    AmbroApp app = harness.app().with_model(watch_model()).with_demo_clip_paused("a");
    ShotSurface surface(1280, 800);
    harness.draw_frame(app, surface);
    auto& player = *app.playback().player();
    ASSERT_TRUE(player.engine()->duration_ms().has_value());
    const double duration = static_cast<double>(*player.duration_ms());
    const std::size_t before = app.model().screen.notices.size();
    auto skipped_at = [&](std::size_t skips) {
        harness.draw_frame(app, surface);
        return app.model().screen.notices.size() == before + skips && player.position_ms() == 20'000 &&
               app.model().screen.notices.front() == "Skipped Sponsor (0:10–0:20)";
    };
    player.seek(12'000);
    ASSERT_TRUE(skipped_at(1)) << player.position_ms();
    harness.draw_frame(app, surface);
    EXPECT_EQ(app.model().screen.notices.size(), before + 1) << "one skip per entry";

    auto* surface_widget = widget_with_id(app, "watch_video_surface");
    ASSERT_NE(surface_widget, nullptr);
    kesto_ui::Rect box = surface_widget->bounds();
    // The timeline runs 12 px in from either side, 44 px above the player's bottom.
    kesto_ui::Point on_timeline{box.x0 + 12 + (box.width() - 24) * 15'000 / duration, box.y1 - 44};
    harness.event(app, surface, kesto_ui::PointerMoved{on_timeline});
    EXPECT_TRUE(harness.event(app, surface, kesto_ui::PointerPressed{on_timeline, kesto_ui::PointerButton::Primary}));
    harness.event(app, surface, kesto_ui::PointerReleased{on_timeline, kesto_ui::PointerButton::Primary});
    EXPECT_TRUE(skipped_at(2)) << "the timeline click landed at " << player.position_ms();

    // The click gave the player the keyboard.
    EXPECT_TRUE(harness.event(app, surface, kesto_ui::KeyInput{kesto_ui::NamedKey::ArrowLeft, true, false}));
    EXPECT_TRUE(skipped_at(3)) << "the arrow key landed at " << player.position_ms();
}

TEST(AppPlayback, AutoplayAtTheEndOnly)
{
    Harness harness;
    AmbroApp app = harness.app().with_model(watch_model());
    app.playback().set_position(598.0);
    EXPECT_FALSE(app.playback().autoplay_next());
    app.playback().set_position(600.0 - 0.001);
    EXPECT_TRUE(app.playback().autoplay_next());
    EXPECT_EQ(app.model().screen.route, ViewRoute(route::Watch{"b"}));

    AmbroModel self_first = watch_model();
    self_first.fetched.related["a"] = {"a"};
    AmbroApp own = harness.app().with_model(self_first);
    own.playback().set_position(600.0);
    EXPECT_FALSE(own.playback().autoplay_next());
}

TEST(AppPlayback, StreamEndMovesOnWhateverTheCatalogueDurationSays)
{
    Harness harness;
    AmbroApp app = harness.app().with_model(watch_model()).with_demo_clip_paused("a");
    auto& player = *app.playback().player();
    ASSERT_TRUE(player.engine()->duration_ms().has_value());
    std::int64_t end = *player.engine()->duration_ms();
    ASSERT_LT(end, 600'000) << "the clip is shorter than the catalogue says";
    player.seek(end - 100);
    harness.sync(app);
    EXPECT_EQ(app.model().screen.route, ViewRoute(route::Watch{"b"}));
    EXPECT_EQ(app.model().history.video_ids.front(), "b");
}

TEST(AppPlayback, RelatedVideosThatArriveAfterTheStreamEndedStillMoveOn)
{
    // What the user does between the end of the stream and the arrival of its related videos.
    enum class Meanwhile { Nothing, LeavesThePage, OpensAnotherVideo, SwitchesAutoplayOff };
    struct Case {
        const char* name;
        Meanwhile meanwhile;
        // The results are drained by the frame's own step, or while it handles an input event; either
        // way that frame moves on, as a loop over an ended stream runs no other.
        bool during_input;
        ViewRoute lands_on;
    };
    const std::vector<Case> cases{
        {"drained by the frame", Meanwhile::Nothing, false, route::Watch{"b"}},
        {"drained while handling input", Meanwhile::Nothing, true, route::Watch{"b"}},
        {"the user went home", Meanwhile::LeavesThePage, false, route::Home{}},
        {"the user opened another video", Meanwhile::OpensAnotherVideo, true, route::Watch{"c"}},
        {"autoplay switched off", Meanwhile::SwitchesAutoplayOff, false, route::Watch{"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness harness;
        AmbroApp app = harness.live_app();
        ShotSurface surface(1280, 800);
        harness.draw_frame(app, surface);
        if (!app.model().library.settings.autoplay)
            harness.carry_out(app, intent::ToggleSetting{SettingFlag::Autoplay});
        // The videos known: nothing to move on to from "a" until its related videos come.
        harness.send_event(fetched::Trending{{sample_video("a", "chan", 600), sample_video("c", "chan", 300)}});
        harness.draw_frame(app, surface);
        ASSERT_TRUE(app.model().library.settings.autoplay);
        open_streamed_video(harness, app, surface, "a");

        auto& player = *app.playback().player();
        player.seek(*player.engine()->duration_ms() - 100);
        harness.draw_frame(app, surface);
        harness.draw_frame(app, surface);
        EXPECT_EQ(app.model().screen.route, ViewRoute(route::Watch{"a"})) << "nothing to move on to yet";
        switch (c.meanwhile) {
        case Meanwhile::Nothing: break;
        case Meanwhile::LeavesThePage: harness.carry_out(app, intent::Navigate{route::Home{}}); break;
        case Meanwhile::OpensAnotherVideo: harness.carry_out(app, intent::OpenVideo{"c"}); break;
        case Meanwhile::SwitchesAutoplayOff:
            harness.carry_out(app, intent::ToggleSetting{SettingFlag::Autoplay});
            ASSERT_FALSE(app.model().library.settings.autoplay);
            break;
        }
        harness.draw_frame(app, surface);
        (void)harness.take_requests();

        // The related videos come later than the watch began: the next watch is the newest.
        harness.clock += 1000;
        harness.send_event(fetched::VideoDetails{{sample_video("b", "chan", 300)}, sample_video("a", "chan", 600)});
        if (c.during_input) {
            harness.sync(app);
            harness.event(app, kesto_ui::PointerMoved{{5.0, 5.0}});
        } else {
            harness.draw_frame(app, surface);
        }
        EXPECT_EQ(app.model().screen.route, c.lands_on);
        auto requests = harness.take_requests();
        bool next_stream_asked =
            std::ranges::find(requests, api::FetchRequest(api::fetch_request::ResolveStream{"b"})) != requests.end();
        bool moves_on = c.lands_on == ViewRoute(route::Watch{"b"});
        EXPECT_EQ(next_stream_asked, moves_on) << "the next video's stream is asked for at once, and only then";
        EXPECT_EQ(app.model().history.video_ids.front() == "b", moves_on);

        // Once per video: more frames over the next page move nowhere else.
        for (int i = 0; i < 3; ++i) harness.draw_frame(app, surface);
        EXPECT_EQ(app.model().screen.route, c.lands_on);
    }
}

// The watch page's player surface offers the window hooks as the application does: a full-screen
// request made through either is the one player's, and a rebuilt page answers the same.
TEST(AppPlayback, ThePlayerSurfaceOffersTheWindowHooks)
{
    Harness harness;
    AmbroApp app = harness.app().with_viewport_size(1280, 800).with_demo_playback();
    ShotSurface surface(1280, 800);
    harness.draw_frame(app, surface);
    auto* host = widget_with_id(app, "watch_video_surface");
    ASSERT_NE(host, nullptr);
    ASSERT_NE(host->window_hooks(), nullptr);
    ASSERT_NE(host->window_hooks_mut(), nullptr);
    EXPECT_EQ(host->window_hooks()->content_size(), (kesto_ui::widget::ContentSize{1, 0, false}));
    EXPECT_EQ(host->window_hooks()->requested_window_state(), std::nullopt);

    host->window_hooks_mut()->set_window_state(true);
    EXPECT_EQ(app.requested_window_state(), std::optional<bool>(true));
    harness.carry_out(app, intent::Navigate{route::Home{}});
    harness.carry_out(app, intent::GoBack{});
    harness.draw_frame(app, surface);
    auto* rebuilt = widget_with_id(app, "watch_video_surface");
    ASSERT_NE(rebuilt, nullptr);
    ASSERT_NE(rebuilt->window_hooks(), nullptr);
    EXPECT_EQ(rebuilt->window_hooks()->requested_window_state(), std::optional<bool>(true));
    app.set_window_state(false);
    EXPECT_EQ(rebuilt->window_hooks()->requested_window_state(), std::optional<bool>(false));
}

TEST(AppPlayback, ThePlayerShowsTheKnownLengthUntilTheStreamReportsItsOwn)
{
    Harness harness;
    auto engine_now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    AppSetup setup = harness.setup();
    setup.make_engine = [&engine_now] {
        kesto_player::engine::SynthesizedClip late{std::chrono::seconds(5)};
        return kesto_player::engine::MediaEngine::new_synthesized([&engine_now] { return engine_now; }, late);
    };
    AmbroApp app = with_live_services(build_app_state(std::move(setup)));
    app.start_services();
    ShotSurface surface(1280, 800);
    harness.draw_frame(app, surface);
    harness.send_event(fetched::Trending{{sample_video("a", "chan", 700)}});
    harness.draw_frame(app, surface);
    open_streamed_video(harness, app, surface, "a");
    // Paused, the player keeps its controls and their time in sight.
    app.playback().player()->pause();
    harness.draw_frame(app, surface);
    ASSERT_FALSE(app.playback().player()->engine()->duration_ms().has_value());
    EXPECT_TRUE(testing::drew_text(surface, "0:00 / 11:40"));
    EXPECT_FALSE(testing::drew_text(surface, "0:00 / 1:00"));

    // The clip is two minutes long: once it says so, its own length is shown.
    engine_now += std::chrono::seconds(5);
    harness.draw_frame(app, surface);
    EXPECT_TRUE(testing::drew_text(surface, "0:00 / 2:00"));
    EXPECT_FALSE(testing::drew_text(surface, "0:00 / 11:40"));
}

// The progress bar on the card of a video, as the window shows it; none when the card has none.
std::optional<float> card_progress(const AmbroApp& app, const std::string& video_id)
{
    const auto* card = screens::testing::find_by_id(app, "video_card_" + video_id);
    EXPECT_NE(card, nullptr) << video_id;
    if (!card) return std::nullopt;
    auto thumbnails = screens::testing::find_named(*card, "Thumbnail");
    EXPECT_EQ(thumbnails.size(), 1u);
    return thumbnails.empty() ? std::nullopt
                              : static_cast<const widgets::thumbnail::Thumbnail*>(thumbnails[0])->progress;
}

TEST(AppPlayback, TheLastWatchedCardShowsHowFarItWasPlayed)
{
    Harness harness;
    AmbroApp app = harness.live_app();
    ShotSurface surface(1280, 800);
    harness.draw_frame(app, surface);
    harness.send_event(fetched::Trending{{sample_video("opened", "chan", 600), sample_video("played", "chan", 600)}});
    harness.draw_frame(app, surface);

    // Opened, the newest in history, but its stream never came.
    harness.carry_out(app, intent::OpenVideo{"opened"});
    harness.draw_frame(app, surface);
    harness.carry_out(app, intent::GoBack{});
    harness.draw_frame(app, surface);
    ASSERT_EQ(app.model().history.video_ids.front(), "opened");
    EXPECT_EQ(card_progress(app, "opened"), 0.35f) << "the last watched, never played here: the fixed mark";

    // Watched later: the newest history entry, which alone is marked.
    harness.clock += 1000;
    open_streamed_video(harness, app, surface, "played");
    app.playback().player()->seek(90'000);
    harness.draw_frame(app, surface);
    harness.carry_out(app, intent::GoBack{});
    harness.draw_frame(app, surface);
    auto played = card_progress(app, "played");
    ASSERT_TRUE(played.has_value());
    EXPECT_NEAR(*played, 0.15f, 0.01f) << "a minute and a half of ten minutes";
    EXPECT_EQ(card_progress(app, "opened"), std::nullopt);

    // The channel page's cards say the same.
    harness.carry_out(app, intent::OpenChannel{"chan"});
    harness.draw_frame(app, surface);
    EXPECT_EQ(card_progress(app, "opened"), std::nullopt);
    ASSERT_TRUE(card_progress(app, "played").has_value());
}

bool drew_picture(const ShotSurface& surface)
{
    return std::ranges::any_of(surface.shot.scene().ops(), [](const kesto_ui::SceneOp& op) {
        return std::holds_alternative<kesto_ui::ImageOp>(op);
    });
}

TEST(AppPlayback, MovingToAnotherVideoClearsThePictureAndShowsThatVideosState)
{
    for (bool autoplay : {false, true}) {
        SCOPED_TRACE(autoplay ? "autoplay moves on" : "a click on the next video");
        Harness harness;
        AmbroApp app = harness.live_app();
        ShotSurface surface(1280, 800);
        harness.draw_frame(app, surface);
        if (!app.model().library.settings.autoplay)
            harness.carry_out(app, intent::ToggleSetting{SettingFlag::Autoplay});
        harness.send_event(fetched::Trending{{sample_video("a", "chan", 600), sample_video("b", "chan", 300)}});
        harness.draw_frame(app, surface);
        open_streamed_video(harness, app, surface, "a");
        harness.send_event(fetched::VideoDetails{{sample_video("b", "chan", 300)}, sample_video("a", "chan", 600)});
        auto& player = *app.playback().player();
        player.seek(60'000);
        harness.draw_frame(app, surface);
        ASSERT_TRUE(player.picture()) << "a's picture is shown";
        ASSERT_TRUE(drew_picture(surface));

        if (autoplay) {
            player.seek(*player.engine()->duration_ms() - 100);
            harness.draw_frame(app, surface);
        } else {
            harness.carry_out(app, intent::OpenVideo{"b"});
        }
        harness.draw_frame(app, surface);
        ASSERT_EQ(app.model().screen.route, ViewRoute(route::Watch{"b"}));
        EXPECT_FALSE(player.picture()) << "a's last frame is gone";
        EXPECT_FALSE(drew_picture(surface));
        EXPECT_TRUE(testing::drew_text(surface, "0:00 / 5:00")) << "b's own length";
        EXPECT_TRUE(testing::drew_text(surface, std::string(finding_stream_text)));

        // No stream for b: the player says so, and Play waits for nothing.
        harness.send_event(fetched::StreamFailed{"b"});
        harness.draw_frame(app, surface);
        EXPECT_TRUE(testing::drew_text(surface, std::string(no_stream_text)));
        player.toggle_play();
        harness.draw_frame(app, surface);
        EXPECT_TRUE(testing::drew_text(surface, std::string(no_stream_text)));
        EXPECT_FALSE(player.needs_animation_frame()) << "no frame waits for a stream that is not coming";
        EXPECT_FALSE(drew_picture(surface));

        // Asked again, no source answered at all: the player says that, not that none was found.
        harness.send_event(fetched::StreamFailed{"b", true});
        harness.draw_frame(app, surface);
        EXPECT_TRUE(testing::drew_text(surface, std::string(unreachable_stream_text)));
        EXPECT_FALSE(testing::drew_text(surface, std::string(no_stream_text)));
    }
}

TEST(AppPlayback, BeforeItsStreamThePlayerShowsTheKnownLengthOrNone)
{
    Harness harness;
    AmbroApp app = harness.live_app();
    ShotSurface surface(1280, 800);
    harness.draw_frame(app, surface);
    harness.send_event(fetched::Trending{{sample_video("known", "chan", 700), sample_video("unknown", "chan", 0)}});
    harness.draw_frame(app, surface);

    harness.carry_out(app, intent::OpenVideo{"known"});
    harness.draw_frame(app, surface);
    EXPECT_TRUE(testing::drew_text(surface, "0:00 / 11:40"));
    EXPECT_FALSE(testing::drew_text(surface, "0:00 / 1:00"));

    harness.carry_out(app, intent::OpenVideo{"unknown"});
    harness.draw_frame(app, surface);
    EXPECT_TRUE(testing::drew_text(surface, "0:00")) << "a length nobody knows is left out";
    EXPECT_FALSE(testing::drew_text(surface, "0:00 / 1:00"));
    EXPECT_FALSE(testing::drew_text(surface, "0:00 / 11:40"));
}

} // namespace
} // namespace ambro::app
