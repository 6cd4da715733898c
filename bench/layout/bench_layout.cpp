// Layout of a 200-card video grid at 1280 x 900: a full re-solve against an unchanged tree and a
// tree where one card's text changed. Drawing is not included.
#include "layout/tree.hpp"
#include "word_boxes.hpp"

#include <benchmark/benchmark.h>

#include <string_view>
#include <utility>
#include <vector>

namespace {

using layout::AvailableSize;
using layout::AvailableSpace;
using layout::Dimension;
using layout::NodeId;
using layout::Size;
using layout::Style;

// Builds one page holding a grid of video cards and times solving its layout in three states:
// everything invalidated, nothing changed, and a single title marked dirty. The three benchmarks
// use the same tree shape and the same viewport, so their times differ by how much earlier work
// can be reused. The last two solve once before timing, since a new tree has no result to reuse.
// Text is stood in for by boxes of fixed-width characters, so no font work enters the figures.
constexpr int kCards = 200;
constexpr float kCharWidth = 7.0f;

// Text-like leaf: words of fixed-width characters (each with its trailing space) that wrap.
layout::MeasureFn text(std::string_view content, float line_height)
{
    // Each word starts one character wide, for its trailing space: "Short title" becomes two words
    // of 6 × 7 = 42. Empty text still gives one word, 7 wide.
    std::vector<float> words{kCharWidth};
    for (char c : content) {
        if (c == ' ') {
            words.push_back(kCharWidth);
        } else {
            words.back() += kCharWidth;
        }
    }
    return layout::testing::word_boxes(std::move(words), line_height);
}

// The widget containers never shrink unless told to.
Style column(float gap)
{
    Style s;
    s.shrink = 0;
    s.direction = layout::FlexDirection::Column;
    s.align_items = layout::Align::Start;
    s.column_gap = s.row_gap = gap;
    return s;
}

// Leaves the direction at the default of Style. Text leaves use it too, as a plain style that does
// not shrink.
Style row(float gap)
{
    Style s;
    s.align_items = layout::Align::Center;
    s.column_gap = s.row_gap = gap;
    s.shrink = 0;
    return s;
}

// The width is a Dimension so that callers can pass points or a percentage; the height is in
// points.
Style fixed(Dimension width, float height)
{
    Style s;
    s.width = width;
    s.height = Dimension::points(height);
    s.shrink = 0;
    return s;
}

// The ids belong to this tree and mean nothing in another one, so the three are kept and returned
// together.
struct CardGrid {
    layout::Tree tree;
    NodeId root;
    NodeId first_title;
};

// Works from the leaves up, because a parent is created from the ids of its children. A card comes
// to 15 nodes, so with the grid and the page the whole tree has 200 × 15 + 2 = 3,002.
NodeId card(layout::Tree& tree, int i, NodeId* title_out)
{
    Style overlay = column(0);
    // Out of the flow, so the overlay adds no height to the picture. With all four insets at 0 it
    // covers the picture, and the two End alignments put the badge in the bottom right corner.
    overlay.position = layout::Position::Absolute;
    overlay.inset = {Dimension::points(0), Dimension::points(0), Dimension::points(0), Dimension::points(0)};
    overlay.align_items = layout::Align::End;
    overlay.justify_content = layout::Justify::End;
    overlay.padding = {8, 8, 8, 8};
    Style badge = row(5);
    badge.padding = {8, 4, 8, 4};
    const NodeId badge_node = tree.new_node(badge, std::vector{tree.new_leaf(fixed(Dimension::points(12), 12)),
                                                               tree.new_leaf_with_measure(row(0), text("12:34", 14))})
                                  .value();
    Style picture = column(0);
    // column() aligns children to the start, which would leave them at their content width. The
    // full-width percentages here and on the rows below make them fill the card.
    picture.width = Dimension::percent(1);
    picture.height = Dimension::points(169);
    const NodeId thumbnail =
        tree.new_node(picture, std::vector{tree.new_leaf(fixed(Dimension::percent(1), 169)),
                                           tree.new_node(overlay, std::vector{badge_node}).value()})
            .value();

    const NodeId title = tree.new_leaf_with_measure(
        row(0),
        text(i % 3 == 0 ? "A fairly long video title that wraps onto a second line of the card" : "Short title", 18));
    *title_out = title;
    Style channel_row = row(5);
    channel_row.width = Dimension::percent(1);
    Style grow = row(0);
    grow.grow = 1;
    // With a basis of 0 and growth of 1, the name takes what the 12-wide icon and the gap leave,
    // whatever its own length.
    grow.basis = Dimension::points(0);
    const NodeId channel =
        tree.new_node(channel_row,
                      std::vector{
                          tree.new_node(grow, std::vector{tree.new_leaf_with_measure(row(0), text("Channel name", 16))})
                              .value(),
                          tree.new_leaf(fixed(Dimension::points(12), 12))})
            .value();
    Style text_column = column(3);
    text_column.grow = 1;
    // Needed for wrapping: these columns do not shrink, so starting from the content width would
    // keep a long title on one line.
    text_column.basis = Dimension::points(0);
    const NodeId texts = tree.new_node(text_column, std::vector{title, channel}).value();
    Style info = row(10);
    info.width = Dimension::percent(1);
    info.align_items = layout::Align::Start;
    const NodeId info_row =
        tree.new_node(info, std::vector{tree.new_leaf(fixed(Dimension::points(36), 36)), texts}).value();
    Style card_style = column(9);
    card_style.padding = {6, 6, 6, 6};
    return tree.new_node(card_style, std::vector{thumbnail, info_row}).value();
}

CardGrid build()
{
    CardGrid grid;
    std::vector<NodeId> cards;
    for (int i = 0; i < kCards; ++i) {
        NodeId title;
        cards.push_back(card(grid.tree, i, &title));
        // Only the first card's title is kept, as the leaf that gets marked dirty later.
        if (i == 0) grid.first_title = title;
    }
    Style grid_style;
    grid_style.display = layout::Display::Grid;
    // The padding leaves 1240 of the 1280 width. Three columns of 300 with gaps of 18 need 936,
    // while a fourth would need 1254.
    grid_style.grid_columns = layout::AutoFillColumns{300};
    grid_style.column_gap = grid_style.row_gap = 18;
    grid_style.align_items = layout::Align::Start;
    const NodeId grid_node = grid.tree.new_node(grid_style, cards).value();
    Style page = column(12);
    // Overrides the start alignment of column() so that the grid gets the full width to divide
    // into columns.
    page.align_items = layout::Align::Stretch;
    page.width = Dimension::percent(1);
    page.padding = {20, 20, 20, 20};
    grid.root = grid.tree.new_node(page, std::vector{grid_node}).value();
    return grid;
}

constexpr AvailableSize kViewport{AvailableSpace::definite(1280), AvailableSpace::definite(900)};

void BM_CardGridFullSolve(benchmark::State& state)
{
    CardGrid grid = build();
    for (auto _ : state) {
        // Inside the loop, so the cost of invalidating is counted together with the solve.
        grid.tree.invalidate_all();
        benchmark::DoNotOptimize(grid.tree.compute(grid.root, kViewport));
    }
    state.counters["nodes"] = static_cast<double>(grid.tree.node_count());
}
BENCHMARK(BM_CardGridFullSolve)->Unit(benchmark::kMicrosecond);

void BM_CardGridUnchanged(benchmark::State& state)
{
    CardGrid grid = build();
    (void)grid.tree.compute(grid.root, kViewport);
    // Same root and same viewport as the solve before the loop, with nothing marked dirty in
    // between.
    for (auto _ : state) benchmark::DoNotOptimize(grid.tree.compute(grid.root, kViewport));
}
BENCHMARK(BM_CardGridUnchanged)->Unit(benchmark::kMicrosecond);

void BM_CardGridOneTextChanged(benchmark::State& state)
{
    CardGrid grid = build();
    (void)grid.tree.compute(grid.root, kViewport);
    // Marking the leaf stands for a changed text. Its measure function stays the same, so the
    // sizes come out as before and the time is that of solving again.
    for (auto _ : state) {
        (void)grid.tree.mark_dirty(grid.first_title);
        benchmark::DoNotOptimize(grid.tree.compute(grid.root, kViewport));
    }
}
BENCHMARK(BM_CardGridOneTextChanged)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
