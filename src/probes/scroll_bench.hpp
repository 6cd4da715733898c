#pragma once

#include "library/model.hpp"
#include "probes/developer_flags.hpp"
#include "probes/probe_run.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace ambro::probes {

inline constexpr std::uint32_t bench_width = 1280;
inline constexpr std::uint32_t bench_height = 900;
inline constexpr std::size_t bench_home_cards = 80;
inline constexpr std::size_t bench_watch_comments = 60;

// Per-frame times of one pass in microseconds, phase by phase.
struct ScrollPass {
    std::vector<std::uint64_t> sync;
    std::vector<std::uint64_t> compute;
    std::vector<std::uint64_t> apply;
    std::vector<std::uint64_t> draw;
    // The painted pass only: the draw phase split into recording the scene and rasterising it, and the
    // device pixels painted per frame.
    std::vector<std::uint64_t> record;
    std::vector<std::uint64_t> raster;
    std::vector<std::uint64_t> area;
    // At least one frame found the layout clean.
    bool skipped_solve = false;
    // Wheel steps that moved the page: all of them, unless the page is shorter than the window.
    std::size_t moved = 0;
};

// The sample catalogue shaped into the benchmarked page: `cards` Home cards, as many in the
// Subscriptions feed (uploads of the subscribed channels), or the watch page of the first video
// with comments, its comments repeated up to 60.
AmbroModel bench_model(bool watch, std::size_t cards = bench_home_cards, bool subscriptions = false);

// Scrolls the page `frames` wheel steps, down and back up from either end, solving the layout on every frame when
// `force`. When `painted`, each frame is also painted off-screen through the window's own frame painter.
std::expected<ScrollPass, std::string> scroll_pass(const mode::BenchScroll& bench, bool force, bool painted = false);

// "--bench-scroll": both passes and their report.
ProbeResult scroll_bench(const mode::BenchScroll& bench, Streams io);

} // namespace ambro::probes
