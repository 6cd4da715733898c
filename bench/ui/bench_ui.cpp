// Lays out and draws a grid of 200 video cards at 1280 × 900: every frame re-solving the whole
// layout, against frames where the tree is unchanged and the engine keeps its results.
#include "kesto_ui/paint/surface.hpp"
#include "kesto_ui/text/format.hpp"
#include "kesto_ui/widgets/flex.hpp"
#include "kesto_ui/widgets/labels.hpp"
#include "kesto_ui/window/shot_frame.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>

namespace {

using kesto_ui::Theme;
using kesto_ui::widget::flex::Flex;
using kesto_ui::widget::flex::Length;

// Builds one tree of cards and times three things on it: a frame with a forced full layout, a
// frame with the layout left to reuse its results, and turning a recorded frame into an image.
// GridFrame owns the theme, the tree and the frame, and prepare must succeed before a timed loop
// starts. The two layout benchmarks share run_frames and differ only in the flag it passes to
// relayout, so the gap between their times is the cost of solving.
constexpr int card_count = 200;

Flex card(const Theme& theme, int index)
{
    Flex thumbnail = Flex::column();
    thumbnail.width = Length::fill();
    thumbnail.height = Length::points(150);
    thumbnail.surface = kesto_ui::surface::Surface{false, 0, {}, theme.card_radius, true, theme.subtle_surface};

    Flex avatar = Flex::column();
    avatar.width = Length::points(36);
    avatar.height = Length::points(36);
    // The radius of 18 is half of the 36-point side, which rounds the square into a circle.
    avatar.surface = kesto_ui::surface::Surface{false, 0, {}, 18, true, theme.accent_fill};

    Flex lines =
        Flex::column()
            .with_child(kesto_ui::widget::text_label(
                fmt::format("Video number {} with a title long enough to wrap", index), 14.5))
            .with_child(kesto_ui::widget::text_label(fmt::format("Channel {} • {} views • {}", index % 17,
                                                                 kesto_ui::format::compact_count(1234u * index),
                                                                 kesto_ui::format::relative(3600 * index)),
                                                     12.5, theme.secondary_text));
    lines.gap = 3;
    // The text column takes the width left beside the fixed avatar, and may shrink so that a long
    // title wraps instead of widening the row.
    lines.grow = 1;
    lines.shrink = 1;

    Flex info = Flex::row().with_child(std::move(avatar)).with_child(std::move(lines));
    info.gap = 10;
    info.align_items = kesto_ui::widget::flex::FlexAlign::Start;
    info.width = Length::fill();

    Flex result = Flex::column().with_child(std::move(thumbnail)).with_child(std::move(info));
    result.gap = 10;
    result.padding = {0, 0, 0, 8};
    result.hover_surface = kesto_ui::surface::Surface{false, 0, {}, theme.card_radius, true, theme.subtle_hover};
    return result;
}

Flex card_grid(const Theme& theme)
{
    Flex grid = Flex::column().with_padding(24);
    // Padding leaves 1232 of the 1280 points: four columns of 260 with gaps of 16 need 1088 and
    // fit, five would need 1364.
    grid.grid_min_column = 260;
    grid.gap = 16;
    grid.width = Length::fill();
    // Moving the grid in and assigning the result back passes the cards gathered so far along
    // without asking for a copy of them.
    for (int i = 0; i < card_count; ++i) grid = std::move(grid).with_child(card(theme, i));
    return grid;
}

// The grid laid out and drawn once, ready for timed frames.
struct GridFrame {
    // Members are initialised in this order, and both the tree and the frame read the theme, so it
    // has to stay first.
    Theme theme = Theme::dark();
    Flex root = card_grid(theme);
    kesto_ui::launch::ShotFrame frame{1280, 900, theme};

    // Leaves the first layout and the first drawing out of the timed loops. On false the error is
    // already reported and the caller must return without timing.
    bool prepare(benchmark::State& state)
    {
        if (!frame.layout(root)) {
            state.SkipWithError("layout failed");
            return false;
        }
        frame.draw(root);
        return true;
    }
};

void run_frames(benchmark::State& state, bool full_resolve)
{
    GridFrame grid;
    if (!grid.prepare(state)) return;
    for (auto _ : state) {
        if (!grid.frame.relayout(grid.root, full_resolve)) {
            state.SkipWithError("layout failed");
            return;
        }
        grid.frame.draw(grid.root);
        benchmark::DoNotOptimize(grid.frame.scene().ops().size());
    }
    // Read from the last frame's scene; equal values in the two layout benchmarks show that they
    // drew equally much.
    state.counters["draw_ops"] = double(grid.frame.scene().ops().size());
}

void BM_FrameFullResolve(benchmark::State& state) { run_frames(state, true); }

void BM_FrameUnchangedTree(benchmark::State& state) { run_frames(state, false); }

// What turning the recorded frame into pixels costs on top; BENCH_UI_PNG=path saves the frame.
void BM_RasterizeFrame(benchmark::State& state)
{
    GridFrame grid;
    if (!grid.prepare(state)) return;
    // Written before the loop, so saving the file is not timed, and a failed write does not stop
    // the benchmark.
    if (const char* path = std::getenv("BENCH_UI_PNG")) (void)grid.frame.write_png(path);
    for (auto _ : state) {
        // The frame recorded by prepare is rendered again each time, with no layout or drawing in
        // between.
        auto image = grid.frame.render();
        benchmark::DoNotOptimize(image);
    }
}

BENCHMARK(BM_FrameFullResolve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameUnchangedTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RasterizeFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
