// The window loop's two costs that users feel: CPU while the window sits idle (measured on a real
// window under Xvfb for 5 s), and one frame of scrolling a 200-card page, where the wheel only
// moves the cards and the layout is not solved again.
#include "kesto_ui/paint/raster.hpp"
#include "kesto_ui/paint/scene.hpp"
#include "kesto_ui/paint/surface.hpp"
#include "kesto_ui/paint/theme.hpp"
#include "kesto_ui/text/text_render.hpp"
#include "kesto_ui/widgets/flex.hpp"
#include "kesto_ui/widgets/frame_painter.hpp"
#include "kesto_ui/widgets/scrollable.hpp"
#include "kesto_ui/widgets/text.hpp"
#include "kesto_ui/window/launch.hpp"

#include "test_support/child_process.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Measures scrolling in memory and idling in a separate process. Both scroll benchmarks build the
// same page, solve its layout once and then move it by a fixed step per iteration; one repaints
// the whole image, the other goes through FramePainter and reports what each step painted. The
// idle benchmark starts a virtual X server, forks an app that shows the page, waits on a pipe for
// ReadySignal to report the first frame, and then compares two readings of the app's CPU time.
extern char** environ;

namespace {

using namespace kesto_ui;
using widget::flex::Flex;
using widget::flex::Length;

constexpr int card_count = 200;
// Layout, image and paint rectangles all take their size from these two, and the idle window's
// 1280 by 800 repeats them by hand.
constexpr float width = 1280;
constexpr float height = 800;

surface::Surface filled(Color color, double radius)
{
    surface::Surface s;
    s.fill = true;
    s.fill_color = color;
    s.radius = radius;
    return s;
}

Flex card(const Theme& theme, int index)
{
    Flex thumbnail = Flex::column();
    thumbnail.width = Length::points(160);
    thumbnail.height = Length::points(90);
    thumbnail.surface = filled(theme.subtle_surface, theme.card_radius);
    Flex lines =
        Flex::column()
            .with_child(widget::text::Text(fmt::format("Video number {} with a longer title", index)).with_size(14.5))
            .with_child(widget::text::Text(fmt::format("Channel {} • {} views", index % 17, index * 1234))
                            .with_size(12.5)
                            .with_color(theme.secondary_text));
    // The text takes the width the fixed 160-point thumbnail leaves. With 8 points of padding
    // above and below the 90-point thumbnail, a card is at least 106 points high.
    lines.grow = 1;
    lines.gap = 4;
    Flex row = Flex::row().with_child(std::move(thumbnail)).with_child(std::move(lines));
    row.width = Length::fill();
    row.gap = 12;
    row.padding = {8, 8, 8, 8};
    row.surface = filled(theme.card_panel, theme.card_radius);
    return row;
}

widget::scrollable::Scrollable page(const Theme& theme)
{
    Flex column = Flex::column();
    column.width = Length::fill();
    column.gap = 8;
    column.padding = {24, 24, 24, 24};
    // At 106 points a card, 200 cards with 199 gaps of 8 and 48 of padding come to 22840 points,
    // far more than the 800 in view, so there are hundreds of steps before the direction turns.
    for (int i = 0; i < card_count; ++i) column = std::move(column).with_child(card(theme, i));
    return widget::scrollable::Scrollable::with_child(std::move(column));
}

// One wheel notch per frame down the page and back: the scroll area moves the cards, then the
// visible part is recorded and painted into the frame, as the launcher does.
void BM_ScrollFrame(benchmark::State& state)
{
    Theme theme = Theme::dark();
    text_render::TextRenderer text;
    layout::Tree tree;
    widget::NodeRegistry registry;
    auto scroll = page(theme);
    // The order matters: build_layout creates the nodes, the frame node gives them a definite
    // size, compute solves them, and apply_layout carries the results back to the widgets. Only
    // after that can the page be scrolled and drawn.
    auto node = scroll.build_layout(tree, {theme, text}, registry);
    layout::Style frame_style;
    frame_style.width = layout::Dimension::points(width);
    frame_style.height = layout::Dimension::points(height);
    std::array<layout::NodeId, 1> children{node};
    auto frame = tree.new_node(frame_style, children).value();
    (void)tree.compute(frame, {layout::AvailableSpace::definite(width), layout::AvailableSpace::definite(height)});
    scroll.apply_layout(tree, node, 0, 0);
    auto image = make_image(std::uint32_t(width), std::uint32_t(height)).value();
    Scene scene;
    double step = 48;
    for (auto _ : state) {
        // A false answer is taken as the end of the page: the direction flips and the step is made
        // the other way, so that an iteration there still moves the cards.
        if (!scroll.scroll_by(step, &tree, node)) {
            step = -step;
            scroll.scroll_by(step, &tree, node);
        }
        // The scene is reused between frames, so the last frame's operations have to go before new
        // ones are recorded.
        scene.clear();
        widget::DrawContext context;
        scroll.draw_with_presence(scene, Affine{}, text, theme, context,
                                  widget::PresenceContext{Rect{0, 0, width, height}});
        scroll.mark_drawn();
        // The rectangle covers the whole image, so the time is that of a full repaint however
        // little the step changed.
        auto painted = raster::rasterize_into(image, scene, text, 1.0, theme.background, Rect{0, 0, width, height});
        benchmark::DoNotOptimize(painted);
    }
    state.counters["content_px"] = scroll.content_height();
    state.counters["placements"] = double(scroll.scroll_placements());
    // Zero shows that scrolling left the solved layout valid. A failed query counts as dirty, so
    // it cannot pass for a good result.
    state.counters["layout_dirty"] = tree.is_dirty(frame).value_or(true) ? 1 : 0;
}
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond);

// The same steps painted through the window's own frame painter: only what the step changed is
// painted. Counters: the median recording and rasterising time and the device pixels painted.
void BM_PaintedScrollFrame(benchmark::State& state)
{
    Theme theme = Theme::dark();
    text_render::TextRenderer text;
    layout::Tree tree;
    widget::NodeRegistry registry;
    auto scroll = page(theme);
    auto node = scroll.build_layout(tree, {theme, text}, registry);
    layout::Style frame_style;
    frame_style.width = layout::Dimension::points(width);
    frame_style.height = layout::Dimension::points(height);
    std::array<layout::NodeId, 1> children{node};
    auto frame = tree.new_node(frame_style, children).value();
    (void)tree.compute(frame, {layout::AvailableSpace::definite(width), layout::AvailableSpace::definite(height)});
    scroll.apply_layout(tree, node, 0, 0);
    // The painter is sized and paints once before the loop, which keeps the first full frame out
    // of the samples.
    launch::FramePainter painter;
    (void)painter.resize(std::uint32_t(width), std::uint32_t(height), 1.0);
    (void)painter.paint(scroll, text, theme);
    std::vector<double> record, raster, area;
    double step = 48;
    for (auto _ : state) {
        if (!scroll.scroll_by(step, &tree, node)) {
            step = -step;
            scroll.scroll_by(step, &tree, node);
        }
        auto painted = painter.paint(scroll, text, theme);
        if (!painted) {
            state.SkipWithError(painted.error().c_str());
            return;
        }
        // The painter reports microseconds; dividing by 1000 gives the milliseconds the counter
        // names promise.
        record.push_back(double(painted->record_us) / 1000);
        raster.push_back(double(painted->raster_us) / 1000);
        area.push_back(double(painted->area));
    }
    // Takes its own copy because nth_element reorders it. With an even count it picks the upper
    // middle value: 1, 2, 3, 4 gives 3. No samples give 0.
    auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    auto max = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
    state.counters["record_med_ms"] = median(record);
    state.counters["raster_med_ms"] = median(raster);
    state.counters["raster_max_ms"] = max(raster);
    state.counters["area_med_px"] = median(area);
}
BENCHMARK(BM_PaintedScrollFrame)->Unit(benchmark::kMillisecond);

// Tells the parent over a pipe when the first frame is on screen.
class ReadySignal final : public widget::Widget {
public:
    // Takes over the descriptor, which mark_drawn closes after the first frame.
    ReadySignal(widget::WidgetBox child, int fd) : fd_(fd) { children_.push_back(std::move(child)); }
    std::string_view type_name() const override { return "bench::ReadySignal"; }
    std::string_view name() const override { return "ReadySignal"; }
    layout::NodeId build_layout(layout::Tree& tree, const widget::LayoutContext& c, widget::NodeRegistry& r) override
    {
        return children_[0]->build_layout(tree, c, r);
    }
    void apply_layout(const layout::Tree& tree, layout::NodeId node, double x, double y) override
    {
        children_[0]->apply_layout(tree, node, x, y);
    }
    void draw(Scene& s, const Affine& t, text_render::TextRenderer& r, const Theme& th, widget::DrawContext& c) override
    {
        children_[0]->draw(s, t, r, th, c);
    }
    void handle_event(widget::EventContext& e, layout::NodeId node) override { children_[0]->handle_event(e, node); }
    std::span<const widget::WidgetBox> children() const override { return children_; }
    std::span<widget::WidgetBox> children_mut() override { return children_; }
    Rect bounds() const override { return children_[0]->bounds(); }
    void mark_drawn() override
    {
        widget::Widget::mark_drawn();
        // One byte is sent for the first frame only. Setting the descriptor to -1 keeps later
        // frames from writing to a closed number that the process may have reused.
        if (fd_ >= 0) {
            char c = 1;
            (void)::write(fd_, &c, 1);
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    std::vector<widget::WidgetBox> children_;
    int fd_;
};

// A real window showing the 200-card page; after its first frame nothing happens for 5 s.
void BM_IdleWindowCpu(benchmark::State& state)
{
    // Tests the very path that is spawned below, so a machine without the server gets a skipped
    // benchmark and no child processes.
    if (::access("/usr/bin/Xvfb", X_OK) != 0) {
        state.SkipWithError("Xvfb is not installed");
        return;
    }
    for (auto _ : state) {
        // With -displayfd the server picks a free display and writes its number and a newline to
        // descriptor 3, where the write end is placed. Reading up to the newline both waits for
        // the server and gives the name: 99 becomes DISPLAY :99.
        int display_pipe[2];
        (void)::pipe(display_pipe);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, display_pipe[1], 3);
        std::vector<std::string> args{"/usr/bin/Xvfb", "-displayfd", "3",  "-screen", "0",
                                      "1400x900x24",   "-nolisten",  "tcp"};
        // The pointers lead into the strings of args, which must stay alive and unchanged until
        // the spawn; the list has to end with a null.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t xvfb = -1;
        posix_spawn(&xvfb, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(display_pipe[1]);
        std::string number;
        char c = 0;
        while (::read(display_pipe[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(display_pipe[0]);

        // The parent closes its copy of the write end after the fork. If the app exits before its
        // first frame, the parent's read then meets the end of the pipe instead of waiting
        // forever.
        int ready[2];
        (void)::pipe(ready);
        pid_t app = ::fork();
        // The child leaves through _exit, so it neither returns into the benchmark loop nor
        // flushes output buffers copied from the parent.
        if (app == 0) {
            ::close(ready[0]);
            ::setenv("DISPLAY", (":" + number).c_str(), 1);
            // Named by the child's own process id, so runs at the same time do not share a
            // library.
            auto data = std::filesystem::temp_directory_path() / fmt::format("bench-ui-window-{}", ::getpid());
            launch::LaunchSpec spec;
            spec.app_id = "io.kst.bench";
            spec.args = std::vector<std::string>{"bench"};
            spec.library_path = data / "library.automerge";
            spec.make_app = [fd = ready[1]] {
                return std::make_unique<ReadySignal>(
                    std::make_unique<widget::scrollable::Scrollable>(page(Theme::dark())), fd);
            };
            spec.initial_window_size = [](const launch::LaunchArgs&) { return launch::WindowSize{1280, 800}; };
            auto result = launch::run(spec);
            std::filesystem::remove_all(data);
            ::_exit(result ? 0 : 1);
        }
        ::close(ready[1]);
        (void)::read(ready[0], &c, 1);
        ::close(ready[0]);
        // Let the window manager-less server settle the first expose.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // The first reading comes after the first frame and the settling pause, so start-up costs
        // cancel out in the difference.
        auto before = test_support::process_cpu_seconds(app);
        std::this_thread::sleep_for(std::chrono::seconds(5));
        auto after = test_support::process_cpu_seconds(app);
        ::kill(app, SIGTERM);
        ::waitpid(app, nullptr, 0);
        ::kill(xvfb, SIGTERM);
        ::waitpid(xvfb, nullptr, 0);
        // Both readings are needed for a difference. If they are 0.80 and 0.85 seconds, the
        // counters show 50 ms and 1 percent of one core over the 5 seconds.
        if (before && after) {
            state.counters["idle_cpu_ms"] = (*after - *before) * 1000;
            state.counters["idle_cpu_percent"] = (*after - *before) / 5.0 * 100;
        }
    }
}
// Held to one iteration, as each takes over 5 seconds of waiting. The result is in the counters;
// the benchmark's own time is mostly sleep.
BENCHMARK(BM_IdleWindowCpu)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
