/*
 * Feeds calls, clicks and keys to the video player widget and compares its status, position, drawn
 * operations and painted pixels. Most tests use a synthesized engine with a clock that stands
 * still until the test moves it, and call sync to bring the engine's answers into the player. The
 * last two decode a generated clip in real time, syncing in a loop until the wanted state is
 * reached or 20 seconds have passed. Click positions are worked out for a player of 640 by 360, so
 * a change to the layout of the controls means changing them too.
 */
#include "kesto_ui/video/video_player.hpp"

#include "widget_fixture.hpp"

#include "kesto_ui/widgets/frame_painter.hpp"

#include <clips.hpp>
#include <test_support/temp_dir.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kesto_ui::widget::video_player {
namespace {

using namespace std::chrono_literals;
using kesto_player::engine::MediaEngine;
using kesto_player::engine::MediaSource;

const MediaSource demo = MediaSource::url("https://demo.kesto.invalid/clip.mp4");

// Gives each test a laid-out player whose time the test controls. Members are built in the order
// written, and that order matters: the clock captures now, and the player is built from the clock.
class VideoPlayerTest : public ::testing::Test {
protected:
    // Held by shared pointer so that every copy of the clock reads the one instant that advance
    // moves.
    std::shared_ptr<std::chrono::steady_clock::time_point> now =
        std::make_shared<std::chrono::steady_clock::time_point>();
    Clock clock = [n = now] { return *n; };
    VideoPlayer player = VideoPlayer::with_engine(MediaEngine::new_synthesized(clock), clock);
    testing::LaidOut frame;

    void sync()
    {
        FrameContext context;
        player.sync(context);
    }
    // Time moves first and the sync follows, so the player sees the new instant when this returns.
    void advance(std::chrono::milliseconds by)
    {
        *now += by;
        sync();
    }
    // Sends a press with no release, and tells whether the player claimed it.
    bool click(double x, double y) { return frame.send(player, PointerPressed{{x, y}}); }

    void SetUp() override
    {
        frame.lay_out(player, 640, 360);
        // The click coordinates in the tests rely on these bounds. A fatal failure here keeps the
        // test body from running.
        ASSERT_EQ(player.bounds(), (Rect{0, 0, 640, 360}));
    }
};

TEST(VideoPlayerLength, AnExpectedLengthStandsInUntilTheStreamTellsItsOwnAndIsForgottenOnOpen)
{
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    Clock clock = [now] { return *now; };
    // This clip holds its length back: the first sync below does not know it yet, and it is there
    // once the clock has moved 2 seconds.
    kesto_player::engine::SynthesizedClip late{2s};
    VideoPlayer player = VideoPlayer::with_engine(MediaEngine::new_synthesized(clock, late), clock);
    FrameContext context;
    player.open(demo);
    player.set_expected_duration_ms(700'000);
    player.sync(context);
    EXPECT_EQ(player.duration_ms(), 700'000);
    // The target lies past the 120,000 ms the stream reports later, and is accepted because only
    // the expected 700,000 ms is known so far.
    player.seek(300'000);
    EXPECT_EQ(player.position_ms(), 300'000) << "a seek reaches as far as the expected length";

    *now += 2s;
    player.sync(context);
    EXPECT_EQ(player.duration_ms(), 120'000) << "the stream's own length wins";

    // Opening again makes the stream's length unknown once more, so an empty answer shows that
    // neither 700,000 nor 120,000 was carried over.
    player.open(demo);
    player.sync(context);
    EXPECT_EQ(player.duration_ms(), std::nullopt) << "the next source does not inherit the last one's length";
    // Zero counts as no expectation, not as a clip of no length.
    player.set_expected_duration_ms(0);
    EXPECT_EQ(player.duration_ms(), std::nullopt) << "no length is made up";
}

TEST_F(VideoPlayerTest, StatusPositionAndSeekFollowTheEngine)
{
    EXPECT_EQ(player.status(), PlayerStatus::NoMedia);
    EXPECT_EQ(player.duration_ms(), std::nullopt);
    player.open(demo);
    // Opening only starts the load; the engine's answer, paused with a known length, arrives with
    // the sync.
    EXPECT_EQ(player.status(), PlayerStatus::Loading);
    sync();
    EXPECT_EQ(player.status(), PlayerStatus::Paused);
    EXPECT_EQ(player.duration_ms(), 120'000);

    player.seek(45'000);
    EXPECT_EQ(player.position_ms(), 45'000) << "a seek reports its target before any frame";
    player.play();
    // One second of playing from the seek target: 45,000 + 1,000 = 46,000.
    advance(1000ms);
    EXPECT_EQ(player.status(), PlayerStatus::Playing);
    EXPECT_EQ(player.position_ms(), 46'000);
    ASSERT_TRUE(player.picture());

    player.seek(500'000);
    EXPECT_EQ(player.position_ms(), 120'000) << "seeks stay inside the clip";
}

TEST_F(VideoPlayerTest, RefusedSourceShowsAnErrorInAUsersWords)
{
    player.open(MediaSource::url("ftp://example.invalid/clip.mp4"));
    sync();
    EXPECT_EQ(player.status(), PlayerStatus::Error);
    EXPECT_FALSE(player.error_text().empty());
    Scene scene = frame.draw(player);
    // Compares the whole text of a drawn operation, so a longer text that merely contains the
    // wanted words does not match.
    auto drawn = [&](std::string_view wanted) {
        return std::ranges::any_of(scene.ops(), [&](const SceneOp& op) {
            const auto* text = std::get_if<TextOp>(&op);
            return text && *text->text == wanted;
        });
    };
    EXPECT_TRUE(drawn("This video could not be played."));
    EXPECT_FALSE(drawn(player.error_text())) << "the engine's words, with the address, go to the log";
}

TEST_F(VideoPlayerTest, DrawsTheEnginePictureWithoutACopyAndTheMarks)
{
    player.open(demo);
    player.play();
    advance(100ms);
    player.set_sponsor_marks({{0.25f, 0.5f, Color{0, 0.8f, 0, 1}}});
    player.reveal_controls();
    Scene scene = frame.draw(player);

    const ImageOp* image = nullptr;
    bool mark = false;
    for (const auto& op : scene.ops()) {
        // Keeps the last image operation if there are several.
        if (const auto* i = std::get_if<ImageOp>(&op)) image = i;
        if (const auto* fill = std::get_if<FillOp>(&op)) {
            const auto* rect = std::get_if<RoundedRect>(&fill->shape);
            // The timeline starts at x = 12 and is 616 wide, which is 640 less 12 on each side. A
            // mark from 0.25 therefore starts at 12 + 154 = 166. The exact comparison works
            // because 0.25 has no rounding error in binary.
            mark |= rect && fill->paint == Paint(Color{0, 0.8f, 0, 1}) && rect->rect.x0 == 12 + 0.25 * 616;
        }
    }
    ASSERT_NE(image, nullptr);
    // Compares addresses, not pixels: an equal copy of the frame would fail here.
    EXPECT_EQ(image->image.get(), player.engine()->current_frame()->picture.get());
    // 640×360 fills the 640×360 player exactly.
    EXPECT_EQ(image->transform, (Affine{1, 0, 0, 1, 0, 0}));
    EXPECT_TRUE(mark);
}

// The loop sleeps unless a widget asks for frames: a play pressed on a paused video must keep it
// coming back until the engine reports playing, or the picture stays frozen until the pointer moves.
TEST_F(VideoPlayerTest, APressedPlayAsksForFramesUntilTheEngineAnswers)
{
    player.open(demo);
    sync();
    ASSERT_EQ(player.status(), PlayerStatus::Paused);
    EXPECT_FALSE(player.needs_animation_frame()) << "a paused player lets the loop sleep";
    EXPECT_TRUE(click(24, 340)); // play button; the engine has not answered yet
    EXPECT_EQ(player.status(), PlayerStatus::Paused);
    EXPECT_TRUE(player.needs_animation_frame());
    // Now the request for frames rests on the playing state itself, no longer on the unanswered
    // press.
    sync();
    EXPECT_EQ(player.status(), PlayerStatus::Playing);
    EXPECT_TRUE(player.needs_animation_frame());
    player.pause();
    sync();
    EXPECT_FALSE(player.needs_animation_frame());
}

TEST_F(VideoPlayerTest, ControlsPlayPauseSeekAndHide)
{
    player.open(demo);
    sync();
    ASSERT_TRUE(player.controls_visible()) << "a paused player shows its controls";

    EXPECT_TRUE(click(24, 340)); // play button
    sync();
    EXPECT_TRUE(player.is_playing());
    EXPECT_TRUE(click(320, 312)); // middle of the timeline
    // The click is at (320 - 12) / 616 = 0.5 of the timeline, and half of 120,000 ms is 60,000. No
    // sync is needed, since a seek reports its target at once.
    EXPECT_EQ(player.position_ms(), 60'000);

    advance(3100ms);
    EXPECT_FALSE(player.controls_visible()) << "controls hide while playing";
    // The move is not claimed, yet it still brings the controls back.
    EXPECT_FALSE(frame.send(player, PointerMoved{{100, 100}}));
    EXPECT_TRUE(player.controls_visible());

    EXPECT_TRUE(click(320, 150)); // the picture itself pauses
    sync();
    EXPECT_EQ(player.status(), PlayerStatus::Paused);
    // The player ends at x = 640.
    EXPECT_FALSE(click(700, 150)) << "outside the player";
}

TEST_F(VideoPlayerTest, KeysActOnlyWithFocus)
{
    player.open(demo);
    sync();
    KeyInput space{NamedKey::Space};
    // Without focus the key is neither claimed nor acted on.
    EXPECT_FALSE(frame.send(player, space));
    player.set_focus(true);
    EXPECT_TRUE(frame.send(player, space));
    sync();
    EXPECT_TRUE(player.is_playing());
    // The clock stands still, so only the keys move the position: right goes from 0 to 5,000, the
    // first left returns to 0, and the second stays there instead of going negative.
    EXPECT_TRUE(frame.send(player, KeyInput{NamedKey::ArrowRight}));
    EXPECT_EQ(player.position_ms(), 5'000);
    EXPECT_TRUE(frame.send(player, KeyInput{NamedKey::ArrowLeft}));
    EXPECT_TRUE(frame.send(player, KeyInput{NamedKey::ArrowLeft}));
    EXPECT_EQ(player.position_ms(), 0);
    EXPECT_FALSE(frame.send(player, KeyInput{NamedKey::Escape})) << "nothing to close";
}

TEST_F(VideoPlayerTest, ResolutionMenuQueuesTheChoice)
{
    // The first number after the options is the selected index. With four options, 9 becomes 3.
    player.set_setting(PlayerSetting("resolution", "Resolution", {"1080p", "720p", "480p", "auto"}, 9, 9, 1));
    ASSERT_EQ(player.settings().size(), 1u);
    EXPECT_EQ(player.settings()[0].selected, 3u) << "the index is clamped to the last option";
    player.open(demo);
    sync();

    // x comes to 580.
    EXPECT_TRUE(click(640 - 40 - 4 - 16, 340)); // settings button, left of full screen
    ASSERT_TRUE(player.settings_menu_open());
    // Rows from the top of the menu: title, 1080p, 720p, 480p, auto; the menu ends above the bar.
    double menu_top = 360 - 52 - (5 * 28 + 8);
    // The menu top is 360 - 52 - 148 = 160, so y is 160 + 4 + 84 + 14 = 262, the middle of the
    // fourth row. The title takes the first row, which makes this 480p, option index 2.
    EXPECT_TRUE(click(500, menu_top + 4 + 3 * 28 + 14));
    EXPECT_FALSE(player.settings_menu_open());
    // Taking the choices empties the queue, so a second call finds nothing. The setting itself has
    // already moved to the chosen option.
    EXPECT_EQ(player.take_setting_choices(), (std::vector<SettingChoice>{{"resolution", 2}}));
    EXPECT_TRUE(player.take_setting_choices().empty());
    EXPECT_EQ(player.settings()[0].selected, 2u);

    // Same key, different index: the selection goes from 2 back to 1 and the list does not grow.
    player.set_setting(PlayerSetting("resolution", "Resolution", {"1080p", "720p", "480p", "auto"}, 1, 9, 1));
    EXPECT_EQ(player.settings().size(), 1u) << "a setting with the same key is replaced";
    EXPECT_EQ(player.settings()[0].selected, 1u);
}

TEST_F(VideoPlayerTest, WindowModeMarkerAndRedraw)
{
    EXPECT_EQ(player.requested_window_state(), std::nullopt);
    // Clears the redraw that is still due, so the check below sees only what set_window_state
    // does.
    player.mark_drawn();
    player.set_window_state(false);
    EXPECT_FALSE(player.window_mode_changed());
    EXPECT_FALSE(player.needs_redraw()) << "the same mode again changes nothing";

    EXPECT_TRUE(click(640 - 24, 340)); // full-screen button
    EXPECT_EQ(player.requested_window_state(), std::optional<bool>(true));
    EXPECT_EQ(player.requested_window_state(), std::optional<bool>(true)) << "reading keeps the marker";
    // Reading leaves the request in place; acknowledging it is what removes it.
    player.acknowledge_window_state();
    EXPECT_EQ(player.requested_window_state(), std::nullopt);

    player.set_focus(true);
    // Escape is claimed here because there is a full-screen mode to leave. The mode ends at once,
    // and a new request, now for false, waits for the window.
    EXPECT_TRUE(frame.send(player, KeyInput{NamedKey::Escape}));
    EXPECT_FALSE(player.window_mode());
    EXPECT_EQ(player.requested_window_state(), std::optional<bool>(false));
}

} // namespace
} // namespace kesto_ui::widget::video_player

namespace kesto_ui::widget::video_player {
namespace {

// The real decoder behind the widget: a generated clip shows letterboxed and plays to its end.
TEST(VideoPlayerDecodingTest, ShowsADecodedClip)
{
    // Declared before the player so that it is destroyed after it: the clip being played lies in
    // this directory.
    test_support::TempDir dir;
    auto clip = kesto_player::test_clips::make_clip(dir.path(), {});
    ASSERT_TRUE(clip) << clip.error();
    kesto_player::engine::EngineSettings settings;
    settings.audio = kesto_player::engine::AudioOutput::Fake;
    auto engine = MediaEngine::create(settings);
    // With a synthesized engine the rest of the test would say nothing about decoding.
    ASSERT_FALSE(engine.is_synthesized()) << "GStreamer with playbin and appsink is required";
    VideoPlayer player = VideoPlayer::with_engine(std::move(engine));
    testing::LaidOut frame;
    frame.lay_out(player, 640, 360);

    player.open(MediaSource::file(clip->string()));
    player.play();
    FrameContext context;
    // No clock is handed in here, so the clip plays in real time. The loop also stops on an error,
    // and the assertion after it then prints the engine's text.
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline && player.status() != PlayerStatus::Ended &&
           player.status() != PlayerStatus::Error) {
        player.sync(context);
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(player.status(), PlayerStatus::Ended) << player.error_text();
    // Whole tenths of a second: 3,000 to 3,099 ms pass, and an unknown length counts as 0 and
    // fails.
    EXPECT_EQ(player.duration_ms().value_or(0) / 100, 30);
    ASSERT_TRUE(player.picture());

    Scene scene = frame.draw(player);
    auto image =
        std::ranges::find_if(scene.ops(), [](const SceneOp& op) { return std::holds_alternative<ImageOp>(op); });
    ASSERT_NE(image, scene.ops().end());
    // 320×240 scaled by 1.5 to the full height, centred across the width.
    EXPECT_EQ(std::get<ImageOp>(*image).transform, (Affine{1.5, 0, 0, 1.5, 80, 0}));
}

// Decoded frames are scaled by the engine to the player's device pixels, so painting one copies its
// pixels unchanged into the window's frame, at any pixel scale.
TEST(VideoPlayerDecodingTest, PaintsAFrameScaledToItsDevicePixelsAsACopy)
{
    test_support::TempDir dir;
    auto clip = kesto_player::test_clips::make_clip(dir.path(), {});
    ASSERT_TRUE(clip) << clip.error();
    struct Case {
        double scale;
        float width, height; // the player, logical pixels
        std::uint32_t left;  // where the 480×360 picture starts, device pixels
    };
    // Both cases give a picture of 480 by 360 device pixels. At scale 1 it sits in a width of 640,
    // leaving (640 - 480) / 2 = 80 on the left; at scale 2 the 240 by 180 player is exactly 480 by
    // 360 and leaves nothing.
    for (const Case& c : {Case{1.0, 640, 360, 80}, Case{2.0, 240, 180, 0}}) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.scale);
        kesto_player::engine::EngineSettings settings;
        settings.audio = kesto_player::engine::AudioOutput::Fake;
        VideoPlayer player = VideoPlayer::with_engine(MediaEngine::create(settings));
        testing::LaidOut frame;
        frame.lay_out(player, c.width, c.height);
        launch::FramePainter painter;
        // The painter takes its size in device pixels, while lay_out above was given logical ones.
        ASSERT_TRUE(painter.resize(std::uint32_t(c.width * c.scale), std::uint32_t(c.height * c.scale), c.scale));
        ASSERT_TRUE(painter.paint(player, frame.text, frame.theme)); // the size is asked here

        player.open(MediaSource::file(clip->string()));
        FrameContext context;
        auto deadline = std::chrono::steady_clock::now() + 20s;
        bool sought = false;
        // Settled: the scaled picture in, and paused again after the seek (a seek still under way
        // draws its status over the picture).
        auto settled = [&] {
            return player.picture() && player.picture()->width == 480 && player.status() == PlayerStatus::Paused;
        };
        while (std::chrono::steady_clock::now() < deadline && !settled()) {
            player.sync(context);
            // Waits for the clip to be open and paused, and seeks once only.
            if (!sought && player.status() == PlayerStatus::Paused) {
                player.seek(1000); // the picture decoded before the size was known is replaced
                sought = true;
            }
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_TRUE(player.picture());
        // Refers to the picture the player holds, so the player must not be synced again before
        // the comparison is done.
        const Image& picture = *player.picture();
        ASSERT_EQ(picture.width, 480u);
        ASSERT_EQ(picture.height, 360u);
        ASSERT_TRUE(painter.paint(player, frame.text, frame.theme));

        const Image& painted = painter.pixels();
        // The controls are drawn over the bottom 54 logical pixels, so those rows are left out:
        // rows below 306 are compared at scale 1, and below 252 at scale 2.
        auto above_controls = std::uint32_t(360 - 54 * c.scale);
        // Counting instead of stopping at the first difference lets a failure show how much of the
        // picture is off.
        std::size_t differing = 0;
        for (std::uint32_t y = 0; y < above_controls; ++y) {
            for (std::uint32_t x = 0; x < picture.width; ++x)
                differing += painted.pixel(c.left + x, y) != picture.pixel(x, y);
        }
        EXPECT_EQ(differing, 0u);
    }
}

} // namespace
} // namespace kesto_ui::widget::video_player
