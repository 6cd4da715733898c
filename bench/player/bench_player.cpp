// Plays a generated 1080p30 H.264 clip through the media engine on one core, with the caller
// taking frames as a 60 Hz UI loop would, and reports the CPU time per second of playback and
// the frames that never reached the UI thread. The painted variant shows the clip in a player
// widget painted through the window's frame painter (off-screen, no display) and counts the frames
// painted per second.
#include "clips.hpp"
#include "kesto_player/engine.hpp"

#include <kesto_ui/frame_painter.hpp>
#include <kesto_ui/text_render.hpp>
#include <kesto_ui/theme.hpp>
#include <kesto_ui/widget/node_registry.hpp>
#include <kesto_ui/widget/video_player.hpp>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <sched.h>
#include <sys/resource.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using namespace kesto_player::engine;

constexpr int fps = 30;
constexpr int seconds = 10;

double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto sec = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return sec(usage.ru_utime) + sec(usage.ru_stime);
}

// Every thread started from here on (the decoder's included) shares the first allowed core.
void pin_to_one_core()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
        return;
    }
}

std::filesystem::path clip_path()
{
    auto folder = std::filesystem::temp_directory_path() / "kesto-player-bench";
    std::filesystem::create_directories(folder);
    auto clip = kesto_player::test_clips::make_clip(folder, {1920, 1080, fps, seconds, false});
    if (!clip) {
        fmt::print(stderr, "bench_player: {}\n", clip.error());
        std::exit(1);
    }
    return *clip;
}

std::filesystem::path clip;

void BM_Playback1080p30(benchmark::State& state)
{
    for (auto _ : state) {
        MediaEngine engine = MediaEngine::create({.audio = AudioOutput::None});
        if (engine.is_synthesized()) {
            state.SkipWithError("GStreamer is not available");
            return;
        }
        engine.open(MediaSource::file(clip.string()));
        engine.play();
        auto start_wall = std::chrono::steady_clock::now();
        double start_cpu = cpu_seconds();
        bool done = false;
        std::string error;
        std::uint64_t distinct = 0;
        const kesto_ui::Image* last = nullptr;
        std::optional<std::chrono::steady_clock::time_point> first_frame;
        while (!done && std::chrono::steady_clock::now() - start_wall < std::chrono::seconds(seconds * 3)) {
            for (const auto& event : engine.poll_events()) {
                if (std::holds_alternative<EndOfStream>(event)) done = true;
                if (const auto* failed = std::get_if<EngineError>(&event)) {
                    error = failed->text;
                    done = true;
                }
            }
            if (auto frame = engine.current_frame(); frame && frame->picture.get() != last) {
                last = frame->picture.get();
                if (!first_frame) first_frame = std::chrono::steady_clock::now();
                benchmark::DoNotOptimize(frame->picture->argb[frame->picture->argb.size() / 2]);
                ++distinct;
            }
            std::this_thread::sleep_for(16ms);
        }
        auto end_wall = std::chrono::steady_clock::now();
        double wall = std::chrono::duration<double>(end_wall - first_frame.value_or(start_wall)).count();
        double startup = std::chrono::duration<double>(first_frame.value_or(end_wall) - start_wall).count();
        double cpu = cpu_seconds() - start_cpu;
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        auto stats = engine.frame_stats();
        double expected = double(fps * seconds);
        state.counters["startup_s"] = startup;
        state.counters["wall_s"] = wall; // first frame to end of stream
        state.counters["cpu_s_per_playback_s"] = cpu / seconds;
        state.counters["frames_shown"] = double(distinct);
        state.counters["dropped"] = expected - double(distinct);
        state.counters["dropped_in_queue"] = double(stats.dropped);
        state.counters["realtime"] = (double(seconds) - 1.0 / fps) / wall;
    }
}
BENCHMARK(BM_Playback1080p30)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The window's loop around one player filling a 1280×720 window: sync, paint what changed, sleep
// until the next 60 Hz tick.
void BM_PaintedPlayback1080p30(benchmark::State& state)
{
    using kesto_ui::widget::video_player::PlayerStatus;
    using kesto_ui::widget::video_player::VideoPlayer;
    constexpr float width = 1280, height = 720;
    for (auto _ : state) {
        MediaEngine engine = MediaEngine::create({.audio = AudioOutput::None});
        if (engine.is_synthesized()) {
            state.SkipWithError("GStreamer is not available");
            return;
        }
        VideoPlayer player = VideoPlayer::with_engine(std::move(engine));
        const auto theme = kesto_ui::Theme::dark();
        kesto_ui::text_render::TextRenderer text(1.0);
        layout::Tree tree;
        kesto_ui::widget::NodeRegistry registry;
        layout::NodeId node = player.build_layout(tree, {theme, text}, registry);
        layout::Style frame;
        frame.width = layout::Dimension::points(width);
        frame.height = layout::Dimension::points(height);
        std::array<layout::NodeId, 1> children{node};
        auto root = tree.new_node(frame, children);
        if (!root || !tree.compute(*root, {layout::AvailableSpace::definite(width), layout::AvailableSpace::definite(height)})) {
            state.SkipWithError("layout failed");
            return;
        }
        player.apply_layout(tree, node, 0, 0);
        kesto_ui::launch::FramePainter painter;
        (void)painter.resize(std::uint32_t(width), std::uint32_t(height), 1.0);

        player.open(MediaSource::file(clip.string()));
        player.play();
        auto start_wall = std::chrono::steady_clock::now();
        double start_cpu = cpu_seconds();
        std::uint64_t painted = 0;
        const kesto_ui::Image* last = nullptr;
        std::optional<std::chrono::steady_clock::time_point> first_frame;
        while (std::chrono::steady_clock::now() - start_wall < std::chrono::seconds(seconds * 3)) {
            kesto_ui::widget::FrameContext context;
            player.sync(context);
            if (player.status() == PlayerStatus::Ended || player.status() == PlayerStatus::Error) break;
            if (painter.needs_paint(player)) {
                if (!painter.paint(player, registry, text, theme)) break;
                if (player.picture() && player.picture().get() != last) {
                    last = player.picture().get();
                    if (!first_frame) first_frame = std::chrono::steady_clock::now();
                    ++painted;
                }
            }
            std::this_thread::sleep_for(16ms);
        }
        auto end_wall = std::chrono::steady_clock::now();
        if (player.status() == PlayerStatus::Error) {
            state.SkipWithError("playback failed");
            return;
        }
        double wall = std::chrono::duration<double>(end_wall - first_frame.value_or(start_wall)).count();
        double cpu = cpu_seconds() - start_cpu;
        state.counters["cpu_s_per_playback_s"] = cpu / seconds;
        state.counters["frames_painted"] = double(painted);
        state.counters["painted_per_s"] = wall > 0 ? double(painted) / wall : 0;
    }
}
BENCHMARK(BM_PaintedPlayback1080p30)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    clip = clip_path(); // before pinning: the encoder may use every core
    pin_to_one_core();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
