/*
 * Drives a VideoPlayer from outside with the real playerctl program, then checks what the program
 * prints and what state the engine ends in. A test whose marker variable is unset hands over to
 * run_on_private_bus and returns, so its body runs only where the variable is set. playerctl
 * blocks, so serve_playerctl gives it a worker thread while the test's own thread keeps pumping
 * and syncing the player. The bus name test works without playerctl and needs no marker.
 */
#include "kesto_ui/video/video_player.hpp"

#include "kesto_ui/window/wake.hpp"

#include <kesto_spawn/run.hpp>
#include <test_support/private_bus.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

namespace kesto_ui::widget::video_player {
namespace {

using namespace std::chrono_literals;

// Only the presence of this variable is tested, not its value.
constexpr const char* inner_marker = "KESTO_MPRIS_TEST_SESSION";

using PlayerctlRun = std::expected<kesto_spawn::Output, kesto_spawn::SpawnError>;

// Runs playerctl on a thread of its own; `before_serving` runs first, then the UI thread keeps
// serving the bus, as the frame loop would, until playerctl is done.
PlayerctlRun serve_playerctl(VideoPlayer& player, std::vector<std::string> args,
                             const std::function<void()>& before_serving = {})
{
    // The filter goes ahead of the command word, and its name must match the one the tests pass to
    // enable_mpris.
    args.insert(args.begin(), {"--player=kesto-ambro"});
    std::optional<PlayerctlRun> result;
    std::atomic<bool> done = false;
    std::thread worker([&] {
        result = kesto_spawn::run("playerctl", args, {1 << 16, 30s});
        // Set after the result is stored, so a loop that sees true knows playerctl has finished.
        done = true;
    });
    if (before_serving) before_serving();
    FrameContext frame;
    while (!done) {
        player.pump_media_controls();
        player.sync(frame);
        std::this_thread::sleep_for(2ms);
    }
    worker.join();
    // playerctl can finish just after the last round of the loop, so one more pump and sync take
    // in a late command before the caller looks at the engine.
    player.pump_media_controls();
    player.sync(frame);
    return std::move(*result);
}

std::string playerctl(VideoPlayer& player, std::vector<std::string> args)
{
    auto result = serve_playerctl(player, std::move(args));
    // A program that could not be run gives a recorded failure and an empty string; one that ran
    // but exited badly also records a failure, yet its output is still returned.
    if (!result) {
        ADD_FAILURE() << "playerctl is required: " << result.error().text();
        return {};
    }
    EXPECT_TRUE(result->status.success()) << result->stderr_bytes;
    std::string out = result->stdout_bytes;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

TEST(VideoPlayerMprisTest, PlayerctlSeesTheTitleAndTogglesTheEngine)
{
    if (!std::getenv(inner_marker)) return test_support::run_on_private_bus(inner_marker);

    auto player = VideoPlayer::with_engine(kesto_player::engine::MediaEngine::new_synthesized());
    player.open(kesto_player::engine::MediaSource::url("https://demo.kesto.invalid/clip.mp4"));
    FrameContext frame;
    player.sync(frame);
    // Titles come from the network: broken UTF-8 must not break the bus message.
    player.set_now_playing({"dQw4w9WgXcQ", "Caf\xc3\xa9 \xff night", "Some Channel", "https://i.example/x.jpg"});
    auto enabled = player.enable_mpris("kesto-ambro", "Kesto Ambro");
    ASSERT_TRUE(enabled) << enabled.error();

    // The valid two-byte é is kept, while the lone byte ff comes back as the replacement
    // character, ef bf bd.
    EXPECT_EQ(playerctl(player, {"metadata", "xesam:title"}), "Caf\xc3\xa9 \xef\xbf\xbd night");
    EXPECT_EQ(playerctl(player, {"metadata", "xesam:artist"}), "Some Channel");
    EXPECT_EQ(playerctl(player, {"status"}), "Paused");

    playerctl(player, {"play-pause"});
    // The engine can be read at once because serve_playerctl ends with a pump and a sync.
    EXPECT_EQ(player.engine()->state(), kesto_player::engine::PlaybackState::Playing);
    EXPECT_EQ(playerctl(player, {"status"}), "Playing");
    playerctl(player, {"play-pause"});
    EXPECT_EQ(player.engine()->state(), kesto_player::engine::PlaybackState::Paused);

    // The controls are not enabled again: the new title must reach the bus that is already being
    // served.
    player.set_now_playing({"abc", "Second video", "", ""});
    EXPECT_EQ(playerctl(player, {"metadata", "xesam:title"}), "Second video");
}

TEST(VideoPlayerMprisTest, ACallFromTheDesktopWakesASleepingLoop)
{
    if (!std::getenv(inner_marker)) return test_support::run_on_private_bus(inner_marker);

    // The window hands its loop's waker in; the test's own stands for the loop.
    auto player = VideoPlayer::with_engine(kesto_player::engine::MediaEngine::new_synthesized(), {}, wake::wake_loop);
    player.open(kesto_player::engine::MediaSource::url("https://demo.kesto.invalid/clip.mp4"));
    ASSERT_TRUE(player.enable_mpris("kesto-ambro", "Kesto Ambro"));
    std::mutex mutex;
    std::condition_variable woken;
    int wakes = 0;
    // The waker refers to locals of this test and takes the mutex because it may be called from
    // another thread.
    wake::set_loop_waker([&] {
        std::lock_guard lock(mutex);
        ++wakes;
        woken.notify_all();
    });

    // The loop sleeps: nothing pumps until the call wakes it.
    bool was_woken = false;
    auto run = serve_playerctl(player, {"play"}, [&] {
        std::unique_lock lock(mutex);
        // The predicate also catches a wake that came before the wait began.
        was_woken = woken.wait_for(lock, 20s, [&] { return wakes > 0; });
    });
    // Cleared before the assertion below, which can leave the test early and end the life of the
    // captured locals.
    wake::set_loop_waker({});
    ASSERT_TRUE(run) << "playerctl is required: " << run.error().text();
    EXPECT_TRUE(was_woken) << "the call waited for a pump that no wake asked for";
    EXPECT_EQ(player.engine()->state(), kesto_player::engine::PlaybackState::Playing);
}

TEST(VideoPlayerMprisTest, BadBusNamesAreRefused)
{
    VideoPlayer player;
    for (const char* suffix : {"", "1abc", "a.b", "a/b", "a b"}) {
        EXPECT_FALSE(player.enable_mpris(suffix, "Kesto Ambro", "unix:path=/nonexistent")) << suffix;
    }
    // A refused name leaves the controls off.
    EXPECT_FALSE(player.mpris_enabled());
}

} // namespace
} // namespace kesto_ui::widget::video_player
