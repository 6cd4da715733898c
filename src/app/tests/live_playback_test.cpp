// Opening a video over the real fetch worker, a scripted yt-dlp and a loopback clip: the stream
// is resolved, opened in the player on the real media engine and plays.
#include "app_harness.hpp"
#include "scripted_ytdlp.hpp"

#include <kesto_ui/video/video_player.hpp>
#include <kesto_ui/window/wake.hpp>
#include <loopback/server.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace ambro::app {
namespace {

using namespace std::chrono_literals;

bool on_ci()
{
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

TEST(AppLivePlayback, OpenedVideoResolvesAndPlays)
{
    testing::Harness harness;
    std::string clip = testing::make_test_clip(harness.dir.path());
    if (clip.empty()) {
        if (on_ci()) FAIL() << "gst-launch-1.0 with x264enc is required (scripts/install-deps.sh)";
        GTEST_SKIP() << "gst-launch-1.0 or x264enc missing";
    }
    loopback::Server server;
    ASSERT_TRUE(server.ok()) << server.error();
    server.route("/clip.mp4", loopback::Reply::text(200, std::move(clip)));
    server.route("/thumb.png", loopback::Reply::text(200, testing::tiny_png()));

    AppSetup setup = harness.setup();
    testing::point_services_at(setup.endpoints, server.origin());
    setup.ytdlp_program = testing::write_scripted_ytdlp(harness.dir.path(), server.origin()).string();
    setup.make_engine = [] {
        kesto_player::engine::EngineSettings settings;
        settings.audio = kesto_player::engine::AudioOutput::Fake;
        return kesto_player::engine::MediaEngine::create(settings);
    };
    setup.spawn_fetch = [](const AppSetup& own) {
        return spawn_woken_fetch_worker(api::default_fetch_services(own.endpoints, own.ytdlp_program));
    };
    AmbroApp app = with_live_services(build_app_state(std::move(setup)));

    std::string id(testing::scripted_first_id);
    // Frames until the condition holds or the generous bound passes: a sanitized run on a busy
    // machine is slow, a working one returns early.
    auto frames_until = [&](auto done) {
        auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            harness.sync(app);
            // The watch page's player host syncs the shared player; these frames build no page.
            kesto_ui::widget::FrameContext frame;
            app.playback().player()->sync(frame);
            (void)app.take_structure_dirty();
            std::this_thread::sleep_for(10ms);
        }
        return done();
    };
    ASSERT_TRUE(frames_until([&] { return app.model().fetched.video_by_id(id) != nullptr; }))
        << "trending never arrived: " << app.model().fetch_status.status.text;

    harness.carry_out(app, intent::OpenVideo{id});
    EXPECT_EQ(app.model().history.video_ids.front(), id);
    ASSERT_TRUE(frames_until([&] { return app.playback().player_video() == id; })) << "the stream never arrived";
    ASSERT_TRUE(frames_until([&] {
        return app.playback().player()->is_playing() && app.playback().player()->position_ms() > 0;
    })) << "the stream did not play: status "
        << int(app.playback().player()->status()) << " " << app.playback().player()->error_text();
    harness.sync(app);
    EXPECT_TRUE(app.model().playback.playing);
    EXPECT_GT(app.model().playback.position, 0.0);
    kesto_ui::wake::set_loop_waker({});
}

} // namespace
} // namespace ambro::app
