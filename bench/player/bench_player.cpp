// Plays generated H.264 clips (1080p30, and 720p60 in the window) through the media engine on one core, with the caller
// taking frames as a 60 Hz UI loop would, and reports the CPU time per second of playback and
// the frames that never reached the UI thread. The painted variant shows the clip in a player
// widget painted through the window's frame painter (off-screen, no display) and counts the frames
// painted per second. The windowed variant plays it in a real window under Xvfb, in a player of the
// size the watch page gives it, and plays the same clip through mpv on the same display and core.
#include "clips.hpp"
#include "kesto_player/engine.hpp"

#include <kesto_ui/paint/theme.hpp>
#include <kesto_ui/text/text_render.hpp>
#include <kesto_ui/video/video_player.hpp>
#include <kesto_ui/widgets/frame_painter.hpp>
#include <kesto_ui/widgets/node_registry.hpp>
#include <kesto_ui/window/launch.hpp>
#include <kesto_ui/window/wake.hpp>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <test_support/child_process.hpp>

#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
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

std::filesystem::path clip_path(int width, int height, int rate)
{
    auto folder = std::filesystem::temp_directory_path() / "kesto-player-bench";
    std::filesystem::create_directories(folder);
    auto clip = kesto_player::test_clips::make_clip(folder, {width, height, rate, seconds, false});
    if (!clip) {
        fmt::print(stderr, "bench_player: {}\n", clip.error());
        std::exit(1);
    }
    return *clip;
}

std::filesystem::path clip;      // 1080p30
std::filesystem::path clip_720p; // 720p60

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
        VideoPlayer player = VideoPlayer::with_engine(std::move(engine), {}, kesto_ui::wake::wake_loop);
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
        if (!root ||
            !tree.compute(*root, {layout::AvailableSpace::definite(width), layout::AvailableSpace::definite(height)})) {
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
                if (!painter.paint(player, text, theme)) break;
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

// The window and the player as the watch page lays them out in a 1280×900 window (the player is
// 65 % of the window's height at 16:9, placed right of the navigation rail).
constexpr std::uint32_t window_width = 1280, window_height = 900;
constexpr float player_width = 1040, player_height = 585;
constexpr double player_x = 106, player_y = 76;
constexpr const char* windowed_flag = "--windowed-player";

// The window's root: one player at its place. Once the stream ends it writes what it saw to fd 3
// ("painted first_s end_s cpu_first cpu_end status") and asks the loop to quit.
class WindowedPlayer final : public kesto_ui::widget::Widget {
public:
    explicit WindowedPlayer(std::string clip) : clip_(std::move(clip))
    {
        auto player = std::make_unique<kesto_ui::widget::video_player::VideoPlayer>(
            kesto_ui::widget::video_player::VideoPlayer::with_engine(MediaEngine::create(), {},
                                                                     kesto_ui::wake::wake_loop));
        player_ = player.get();
        children_.push_back(std::move(player));
    }
    std::string_view type_name() const override { return "bench::WindowedPlayer"; }
    std::string_view name() const override { return "WindowedPlayer"; }

    void sync(kesto_ui::widget::FrameContext& frame) override
    {
        using kesto_ui::widget::video_player::PlayerStatus;
        if (!started_) {
            started_ = true;
            player_->open(MediaSource::file(clip_));
            player_->play();
        }
        player_->sync(frame);
        bool over = player_->status() == PlayerStatus::Ended || player_->status() == PlayerStatus::Error;
        if (over && !reported_) {
            reported_ = true;
            auto line =
                fmt::format("{} {} {} {} {} {}\n", painted_, since_start(first_), since_start(clock::now()), cpu_first_,
                            cpu_seconds(), player_->status() == PlayerStatus::Ended ? "ended" : "failed");
            (void)::write(3, line.data(), line.size());
            ::kill(::getpid(), SIGTERM);
        }
    }
    layout::NodeId build_layout(layout::Tree& tree, const kesto_ui::widget::LayoutContext& context,
                                kesto_ui::widget::NodeRegistry& registry) override
    {
        player_node_ = player_->build_layout(tree, context, registry);
        layout::Style box;
        box.width = layout::Dimension::points(player_width);
        box.height = layout::Dimension::points(player_height);
        std::array<layout::NodeId, 1> children{player_node_};
        return tree.new_node(box, children).value_or(player_node_);
    }
    void apply_layout(const layout::Tree& tree, layout::NodeId, double x, double y) override
    {
        player_->apply_layout(tree, player_node_, x + player_x, y + player_y);
    }
    void draw(kesto_ui::Scene& scene, const kesto_ui::Affine& transform, kesto_ui::text_render::TextRenderer& text,
              const kesto_ui::Theme& theme, kesto_ui::widget::DrawContext& context) override
    {
        player_->draw(scene, transform, text, theme, context);
    }
    std::span<const kesto_ui::widget::WidgetBox> children() const override { return children_; }
    std::span<kesto_ui::widget::WidgetBox> children_mut() override { return children_; }
    kesto_ui::Rect bounds() const override { return {0, 0, double(window_width), double(window_height)}; }
    // Called once a paint is done, just before the present.
    void mark_drawn() override
    {
        kesto_ui::widget::Widget::mark_drawn();
        const kesto_ui::Image* shown = player_->picture().get();
        if (!shown || shown == last_) return;
        last_ = shown;
        if (painted_++ == 0) {
            first_ = clock::now();
            cpu_first_ = cpu_seconds();
        }
    }

private:
    using clock = std::chrono::steady_clock;
    double since_start(clock::time_point t) const { return std::chrono::duration<double>(t - start_).count(); }

    std::string clip_;
    std::vector<kesto_ui::widget::WidgetBox> children_;
    kesto_ui::widget::video_player::VideoPlayer* player_ = nullptr;
    layout::NodeId player_node_{};
    const kesto_ui::Image* last_ = nullptr;
    clock::time_point start_ = clock::now();
    clock::time_point first_ = start_;
    double cpu_first_ = 0;
    std::uint64_t painted_ = 0;
    bool started_ = false;
    bool reported_ = false;
};

int run_windowed_player(const std::string& clip_file)
{
    auto data = std::filesystem::temp_directory_path() / fmt::format("bench-player-window-{}", ::getpid());
    kesto_ui::launch::LaunchSpec spec;
    spec.app_id = "io.kst.benchplayer";
    spec.args = std::vector<std::string>{"bench"};
    spec.library_path = data / "library.automerge";
    spec.make_app = [clip_file] { return std::make_unique<WindowedPlayer>(clip_file); };
    spec.initial_window_size = [](const kesto_ui::launch::LaunchArgs&) {
        return kesto_ui::launch::WindowSize{window_width, window_height};
    };
    auto result = kesto_ui::launch::run(spec);
    std::filesystem::remove_all(data);
    return result ? 0 : 1;
}

double seconds_of(const rusage& usage)
{
    auto sec = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return sec(usage.ru_utime) + sec(usage.ru_stime);
}

// Runs a child to its end (killed after `limit`); its CPU time, user and system, over all its threads,
// or -1 when it did not end by itself.
double child_cpu(pid_t pid, std::chrono::seconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    rusage usage{};
    int status = 0;
    while (true) {
        pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) return seconds_of(usage);
        if (done < 0) return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            return -1;
        }
        std::this_thread::sleep_for(50ms);
    }
}

// Reads mpv's events from its end of a socket until playback starts (its first frame is ready);
// false when the socket closed or nothing came in time.
bool await_playback(int socket, std::chrono::seconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    std::string seen;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{socket, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        char buffer[512];
        ssize_t got = ::read(socket, buffer, sizeof buffer);
        if (got <= 0) return false;
        seen.append(buffer, std::size_t(got));
        if (seen.find("\"playback-restart\"") != std::string::npos) return true;
    }
    return false;
}

std::string self_path;

// Our window and mpv, one after the other, on the same Xvfb display and the same one core. CPU is
// compared from each one's first frame to its exit (mpv says when playback starts over its event
// socket), so that start-up, which differs in kind, stays out; whole processes are given too.
void windowed_playback(benchmark::State& state, const std::filesystem::path& file, int rate)
{
    auto xvfb = test_support::find_program("Xvfb");
    auto mpv = test_support::find_program("mpv");
    if (!xvfb || !mpv) {
        state.SkipWithError("Xvfb and mpv are needed");
        return;
    }
    for (auto _ : state) {
        test_support::XvfbDisplay display(*xvfb, int(window_width), int(window_height));
        if (display.name().empty()) {
            state.SkipWithError("Xvfb did not start");
            return;
        }
        ::setenv("DISPLAY", display.name().c_str(), 1);

        int report[2];
        if (::pipe(report) != 0) return;
        pid_t ours = test_support::spawn({self_path, windowed_flag, file.string()}, report[1]);
        ::close(report[1]);
        std::string line;
        char c = 0;
        while (ours > 0 && ::read(report[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(report[0]);
        double our_cpu = ours > 0 ? child_cpu(ours, std::chrono::seconds(seconds * 3)) : -1;
        std::uint64_t painted = 0;
        double first_s = 0, end_s = 0, cpu_first = 0, cpu_end = 0;
        char status[16] = {};
        if (std::sscanf(line.c_str(), "%lu %lf %lf %lf %lf %15s", &painted, &first_s, &end_s, &cpu_first, &cpu_end,
                        status) != 6 ||
            std::string_view(status) != "ended" || our_cpu < 0) {
            state.SkipWithError(("the windowed player did not play the clip through: " + line).c_str());
            return;
        }

        // mpv's plain X11 output scales in software and puts the picture with shared memory, as we do.
        int events[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, events) != 0) return;
        pid_t theirs = test_support::spawn({*mpv, "--no-config", "--really-quiet", "--no-audio", "--vo=x11",
                                            fmt::format("--geometry={}x{}", int(player_width), int(player_height)),
                                            "--input-ipc-client=fd://3", file.string()},
                                           events[1]);
        ::close(events[1]);
        bool started = theirs > 0 && await_playback(events[0], std::chrono::seconds(seconds));
        double mpv_first = started ? test_support::process_cpu_seconds(theirs).value_or(-1) : -1;
        double mpv_cpu = theirs > 0 ? child_cpu(theirs, std::chrono::seconds(seconds * 3)) : -1;
        ::close(events[0]);
        if (mpv_cpu <= 0 || mpv_first < 0) {
            state.SkipWithError("mpv did not play the clip");
            return;
        }
        double wall = end_s - first_s;
        state.counters["painted_per_s"] = wall > 0 ? double(painted - 1) / wall : 0;
        state.counters["frames_painted"] = double(painted);
        state.counters["frames_in_clip"] = double(rate * seconds);
        // First frame to exit, per second of the clip.
        state.counters["cpu_s_per_s"] = (our_cpu - cpu_first) / seconds;
        state.counters["mpv_cpu_s_per_s"] = (mpv_cpu - mpv_first) / seconds;
        state.counters["ratio_to_mpv"] = (our_cpu - cpu_first) / (mpv_cpu - mpv_first);
        // Whole processes, start-up included.
        state.counters["process_cpu_s"] = our_cpu;
        state.counters["mpv_process_cpu_s"] = mpv_cpu;
        (void)cpu_end;
    }
}
void BM_WindowedPlayback1080p30(benchmark::State& state) { windowed_playback(state, clip, fps); }
BENCHMARK(BM_WindowedPlayback1080p30)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
void BM_WindowedPlayback720p60(benchmark::State& state) { windowed_playback(state, clip_720p, 60); }
BENCHMARK(BM_WindowedPlayback720p60)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string_view(argv[1]) == windowed_flag) return run_windowed_player(argv[2]);
    self_path = std::filesystem::read_symlink("/proc/self/exe").string();
    // Before pinning: the encoder may use every core.
    clip = clip_path(1920, 1080, fps);
    clip_720p = clip_path(1280, 720, 60);
    pin_to_one_core();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
