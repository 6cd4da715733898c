#include "app_harness.hpp"

#include "screens/tests/screen_frame.hpp"

#include <kesto_ui/widget/video_player.hpp>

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
    ASSERT_EQ(app.player_video(), id);
}

AmbroModel watch_model()
{
    AmbroModel model = empty_model();
    Video a = sample_video("a", "chan", 600);
    a.sponsor = {Segment{SponsorCategory::Sponsor, 10.0, 20.0, 1}};
    model.videos = {a, sample_video("b", "chan", 300)};
    model.related["a"] = {"b"};
    model.settings.sponsorblock = true;
    model.settings.autoplay = true;
    model.route = route::Watch{"a"};
    return model;
}

TEST(AppPlayback, OneSkipPerSegmentEntry)
{
    Harness harness;
    AmbroApp app = harness.app().with_model(watch_model());
    struct Step {
        double position;
        bool skips;
    };
    std::vector<Step> steps{
        {9.9, false}, {10.0, true},
        // The seek has not landed: the playhead still reads inside the segment.
        {12.0, false}, {20.0, false},
        // A late report from before the seek landed.
        {15.0, false}, {25.0, false},
        // Back before the segment, then into it again: skipped again.
        {5.0, false}, {11.0, true},
    };
    std::size_t notices = 0;
    for (const auto& step : steps) {
        app.model_mut().playback_position = step.position;
        EXPECT_EQ(app.sponsor_skip(), step.skips) << step.position;
        if (step.skips) {
            ++notices;
            EXPECT_DOUBLE_EQ(app.model().playback_position, 20.0);
            EXPECT_EQ(app.model().notices.front(), "Skipped Sponsor (0:10–0:20)");
        }
    }
    EXPECT_EQ(app.model().notices.size(), notices);

    // The user seeks back into the middle of the segment just skipped: skipped again.
    harness.carry_out(app, intent::SeekFraction{15.0 / 600.0});
    EXPECT_DOUBLE_EQ(app.model().playback_position, 20.0);
    EXPECT_EQ(app.model().notices.size(), notices + 1);
}

TEST(AppPlayback, AutoplayAtTheEndOnly)
{
    Harness harness;
    AmbroApp app = harness.app().with_model(watch_model());
    app.model_mut().playback_position = 598.0;
    EXPECT_FALSE(app.autoplay_next());
    app.model_mut().playback_position = 600.0 - 0.001;
    EXPECT_TRUE(app.autoplay_next());
    EXPECT_EQ(app.model().route, ViewRoute(route::Watch{"b"}));

    AmbroModel self_first = watch_model();
    self_first.related["a"] = {"a"};
    AmbroApp own = harness.app().with_model(self_first);
    own.model_mut().playback_position = 600.0;
    EXPECT_FALSE(own.autoplay_next());
}

TEST(AppPlayback, StreamEndMovesOnWhateverTheCatalogueDurationSays)
{
    Harness harness;
    AmbroApp app = harness.app().with_model(watch_model()).with_demo_clip_paused("a");
    auto& player = *app.player();
    ASSERT_TRUE(player.engine()->duration_ms().has_value());
    std::int64_t end = *player.engine()->duration_ms();
    ASSERT_LT(end, 600'000) << "the clip is shorter than the catalogue says";
    player.seek(end - 100);
    harness.sync(app);
    EXPECT_EQ(app.model().route, ViewRoute(route::Watch{"b"}));
    EXPECT_EQ(app.model().history.front(), "b");
}

TEST(AppPlayback, RelatedVideosThatArriveAfterTheStreamEndedStillMoveOn)
{
    // The results are drained by the frame's own step, or while it handles an input event; either
    // way that frame moves on, as a loop over an ended stream runs no other.
    for (bool during_input : {false, true}) {
        SCOPED_TRACE(during_input ? "drained while handling input" : "drained by the frame");
        Harness harness;
        AmbroApp app = harness.live_app();
        ShotSurface surface(1280, 800);
        harness.draw_frame(app, surface);
        if (!app.model().settings.autoplay) harness.carry_out(app, intent::ToggleSetting{SettingFlag::Autoplay});
        // The one video known: nothing to move on to until its related videos come.
        harness.send_event(fetched::Trending{{sample_video("a", "chan", 600)}});
        harness.draw_frame(app, surface);
        ASSERT_TRUE(app.model().settings.autoplay);
        open_streamed_video(harness, app, surface, "a");

        auto& player = *app.player();
        player.seek(*player.engine()->duration_ms() - 100);
        harness.draw_frame(app, surface);
        harness.draw_frame(app, surface);
        EXPECT_EQ(app.model().route, ViewRoute(route::Watch{"a"})) << "nothing to move on to yet";
        (void)harness.take_requests();

        harness.send_event(fetched::VideoDetails{{sample_video("b", "chan", 300)}, sample_video("a", "chan", 600)});
        if (during_input) {
            harness.sync(app);
            harness.event(app, kesto_ui::PointerMoved{{5.0, 5.0}});
        } else {
            harness.draw_frame(app, surface);
        }
        EXPECT_EQ(app.model().route, ViewRoute(route::Watch{"b"}));
        EXPECT_EQ(app.model().history.front(), "b");
        auto requests = harness.take_requests();
        EXPECT_NE(std::ranges::find(requests, api::FetchRequest(api::fetch_request::ResolveStream{"b"})),
                  requests.end())
            << "the next video's stream is asked for at once";

        // Once per video: more frames over the next page move nowhere else.
        for (int i = 0; i < 3; ++i) harness.draw_frame(app, surface);
        EXPECT_EQ(app.model().route, ViewRoute(route::Watch{"b"}));
    }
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
    app.player()->pause();
    harness.draw_frame(app, surface);
    ASSERT_FALSE(app.player()->engine()->duration_ms().has_value());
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

TEST(AppPlayback, CardsShowHowFarAVideoWasPlayedAndNothingForOneOnlyOpened)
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
    ASSERT_EQ(app.model().history.front(), "opened");
    EXPECT_EQ(card_progress(app, "opened"), std::nullopt) << "a video never played shows no progress";

    open_streamed_video(harness, app, surface, "played");
    app.player()->seek(90'000);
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
    return std::ranges::any_of(surface.shot.scene().ops(),
                               [](const kesto_ui::SceneOp& op) { return std::holds_alternative<kesto_ui::ImageOp>(op); });
}

TEST(AppPlayback, MovingToAnotherVideoClearsThePictureAndShowsThatVideosState)
{
    for (bool autoplay : {false, true}) {
        SCOPED_TRACE(autoplay ? "autoplay moves on" : "a click on the next video");
        Harness harness;
        AmbroApp app = harness.live_app();
        ShotSurface surface(1280, 800);
        harness.draw_frame(app, surface);
        if (!app.model().settings.autoplay) harness.carry_out(app, intent::ToggleSetting{SettingFlag::Autoplay});
        harness.send_event(fetched::Trending{{sample_video("a", "chan", 600), sample_video("b", "chan", 300)}});
        harness.draw_frame(app, surface);
        open_streamed_video(harness, app, surface, "a");
        harness.send_event(fetched::VideoDetails{{sample_video("b", "chan", 300)}, sample_video("a", "chan", 600)});
        auto& player = *app.player();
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
        ASSERT_EQ(app.model().route, ViewRoute(route::Watch{"b"}));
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
