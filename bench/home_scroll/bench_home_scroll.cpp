// Scrolling the Home page's grid of 200 video cards at 1280 × 800: one wheel step moves the cards
// without solving the layout again, then the visible part is recorded, and painted through the
// window's frame painter (the page's pixels moved, what the step uncovers painted, the placeholder
// art of the cards copied from the pictures the painter keeps). For scale, a frame that re-solves
// the whole page's layout.
#include "screens/screens.hpp"

#include "library/sample.hpp"
#include "widgets/pending_invocations.hpp"

#include <kesto_ui/paint/image.hpp>
#include <kesto_ui/paint/raster.hpp>
#include <kesto_ui/paint/scene.hpp>
#include <kesto_ui/paint/theme.hpp>
#include <kesto_ui/text/text_render.hpp>
#include <kesto_ui/widgets/frame_painter.hpp>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace {

using namespace kesto_ui;

constexpr std::size_t card_count = 200;
constexpr float width = 1280;
constexpr float height = 800;

// The sample catalogue's videos repeated under new ids up to `card_count`.
ambro::AmbroModel home_model()
{
    ambro::AmbroModel model = ambro::sample_catalogue();
    std::vector<ambro::Video> base = model.fetched.videos;
    model.fetched.videos.clear();
    for (std::size_t i = 0; i < card_count; ++i) {
        ambro::Video video = base[i % base.size()];
        video.id = fmt::format("{}_{}", video.id, i);
        video.seed = video.id;
        model.fetched.videos.push_back(std::move(video));
    }
    return model;
}

// The Home page laid out once in a window-sized frame, as the launcher holds it between frames.
struct HomePage {
    Theme theme = Theme::dark();
    text_render::TextRenderer text;
    layout::Tree tree;
    widget::NodeRegistry registry;
    ambro::AmbroModel model = home_model();
    ambro::SharedPendingInvocations pending = ambro::new_pending_invocations();
    widget::scrollable::Scrollable page;
    layout::NodeId node{};
    layout::NodeId frame{};

    HomePage()
        : page(ambro::screens::home_screen(ambro::screens::card_sources(model), model.fetch_status, {theme, text},
                                           pending, std::nullopt))
    {
        node = page.build_layout(tree, {theme, text}, registry);
        layout::Style frame_style;
        frame_style.width = layout::Dimension::points(width);
        frame_style.height = layout::Dimension::points(height);
        std::array<layout::NodeId, 1> children{node};
        frame = tree.new_node(frame_style, children).value();
        solve(false);
    }

    void solve(bool force)
    {
        if (force) tree.invalidate_all();
        (void)tree.compute(frame, {layout::AvailableSpace::definite(width), layout::AvailableSpace::definite(height)});
        page.apply_layout(tree, node, 0, 0);
    }

    void record(Scene& scene)
    {
        scene.clear();
        widget::DrawContext context;
        page.draw_with_presence(scene, Affine{}, text, theme, context,
                                widget::PresenceContext{Rect{0, 0, width, height}});
        page.mark_drawn();
    }
};

// One wheel notch per frame down the page and back again at the end.
void scroll_frames(benchmark::State& state, bool paint)
{
    HomePage home;
    launch::FramePainter painter;
    if (!painter.resize(std::uint32_t(width), std::uint32_t(height), 1.0)) {
        state.SkipWithError("no frame buffer");
        return;
    }
    Scene scene;
    double step = 48;
    std::uint64_t area = 0;
    for (auto _ : state) {
        if (!home.page.scroll_by(step, &home.tree, home.node)) {
            step = -step;
            home.page.scroll_by(step, &home.tree, home.node);
        }
        if (paint) {
            auto painted = painter.paint(home.page, home.text, home.theme);
            if (painted) area += painted->area;
            benchmark::DoNotOptimize(painted);
            continue;
        }
        home.record(scene);
        benchmark::DoNotOptimize(scene.ops().size());
    }
    if (paint) state.counters["painted_px"] = double(area) / double(std::max<std::int64_t>(1, state.iterations()));
    state.counters["cards"] = double(card_count);
    state.counters["content_px"] = home.page.content_height();
    state.counters["placements"] = double(home.page.scroll_placements());
    state.counters["layout_dirty"] = home.tree.is_dirty(home.frame).value_or(true) ? 1 : 0;
    if (!paint) state.counters["draw_ops"] = double(scene.ops().size());
}

void BM_HomeScrollStep(benchmark::State& state) { scroll_frames(state, false); }

void BM_HomeScrollStepPainted(benchmark::State& state) { scroll_frames(state, true); }

// What each frame would cost if scrolling solved the page's layout again.
void BM_HomeFullResolve(benchmark::State& state)
{
    HomePage home;
    Scene scene;
    for (auto _ : state) {
        home.solve(true);
        home.record(scene);
        benchmark::DoNotOptimize(scene.ops().size());
    }
}

BENCHMARK(BM_HomeScrollStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HomeScrollStepPainted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HomeFullResolve)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
