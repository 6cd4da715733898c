/*
 * Tests the scroll benchmark from its printed report down to single numbers. The report comes from
 * command lines run through ProbeFakes and is compared by shape, because timings differ from run
 * to run. scroll_pass() is then called directly to check the per-frame lists, the movement and the
 * painted area. The last tests cover the models that bench_model() builds and the frame statistics
 * on fixed values.
 */
#include "probe_fakes.hpp"

#include "library/sample.hpp"
#include "probes/frame_stats.hpp"
#include "probes/scroll_bench.hpp"

#include <gtest/gtest.h>

namespace ambro::probes {
namespace {

using testing::lines_of;
using testing::ProbeFakes;
using testing::shape;

// Whether the line has the shape of `pattern`, where each "#" stands for a number of milliseconds
// with two decimals, right-aligned in its column (spaces in front); everything else is literal.
bool matches_shape(std::string_view line, std::string_view pattern)
{
    // Drops the leading digits and returns how many there were. It works on the captured line
    // itself, so each call also moves the match forward.
    auto digits = [&] {
        std::size_t n = 0;
        while (!line.empty() && line.front() >= '0' && line.front() <= '9') line.remove_prefix(1), ++n;
        return n;
    };
    for (char c : pattern) {
        if (c != '#') {
            if (line.empty() || line.front() != c) return false;
            line.remove_prefix(1);
            continue;
        }
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        // At least one digit is needed before the point: ".50" fails, while "   0.50" and "12.50"
        // both match.
        if (digits() == 0 || line.empty() || line.front() != '.') return false;
        line.remove_prefix(1);
        // Exactly two decimals are accepted, so "1.5" and "1.500" both fail here.
        if (digits() != 2) return false;
    }
    // Text left over after the pattern is a mismatch, so the whole line has to fit and not just
    // its start.
    return line.empty();
}

TEST(ScrollBench, ReportsBothPassesOfEachPage)
{
    struct Case {
        std::vector<std::string> args;
        std::string headline;
    };
    // The third row gives --loaded without --watch and expects the plain Home headline, so the
    // flag leaves that headline alone.
    const Case cases[] = {
        {{"--bench-scroll", "3"}, "ambro scroll bench: 80 Home cards, 1280x900, 3 scroll frames"},
        {{"--bench-scroll", "3", "--watch", "--loaded"},
         "ambro scroll bench: watch page (player + 60 comments) [loaded+paused player], 1280x900, 3 scroll frames"},
        {{"--bench-scroll", "3", "--loaded"}, "ambro scroll bench: 80 Home cards, 1280x900, 3 scroll frames"},
        {{"--bench-scroll", "3", "--thumbnails"},
         "ambro scroll bench: 80 Home cards with thumbnails, 1280x900, 3 scroll frames"},
    };
    ProbeFakes fakes;
    for (const Case& c : cases) {
        auto run = fakes.run(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        auto lines = lines_of(run.out);
        // An assertion rather than an expectation, since the indexes up to 12 below would run past
        // the end of a shorter report.
        ASSERT_EQ(lines.size(), 13u) << run.out;
        EXPECT_EQ(lines[0], c.headline);
        EXPECT_EQ(lines[1], "");
        const std::string_view phases = "                         sync med/max #/# | compute med/max #/# | apply "
                                        "med/max #/# | draw med/max #/# ms";
        EXPECT_TRUE(matches_shape(lines[2], "  BASELINE (re-solve)  frame(total)  median #ms  avg #ms  max #ms"))
            << lines[2];
        EXPECT_TRUE(matches_shape(lines[3], phases)) << lines[3];
        EXPECT_TRUE(matches_shape(lines[4], "  FAST (reposition)    frame(total)  median #ms  avg #ms  max #ms"))
            << lines[4];
        EXPECT_TRUE(matches_shape(lines[5], phases)) << lines[5];
        EXPECT_TRUE(matches_shape(lines[6], "  PAINTED (damage)     frame(total)  median #ms  avg #ms  max #ms"))
            << lines[6];
        EXPECT_TRUE(matches_shape(lines[7], phases)) << lines[7];
        // This line mixes one-decimal times with whole pixel counts, so it goes through shape();
        // the # of matches_shape() accepts nothing but numbers with two decimals.
        EXPECT_EQ(
            shape(lines[8]),
            "                         record med/max #.#/#.# | raster med/max #.#/#.# ms | area med/max #/# of # px")
            << lines[8];
        EXPECT_EQ(lines[9], "");
        // Scrolling moves the page without solving its layout again.
        EXPECT_EQ(lines[10], "  scroll frames took the reposition-only fast path: yes (compute_layout skipped)");
        EXPECT_EQ(shape(lines[11]), "  FAST-path median frame (incl. sync): #.#ms  (sync med #.#ms)") << lines[11];
        EXPECT_EQ(lines[12], "  wheel steps that moved the page: 3 / 3 / 3 of 3 (turning back at either end)");
    }
}

TEST(ScrollBench, TheFastPassSolvesNoLayoutAndEveryPhaseIsTimedPerFrame)
{
    for (bool watch : {false, true}) {
        // The second argument of scroll_pass() chooses the re-solving baseline, and the optional
        // third one adds the paint measurements.
        auto fast = scroll_pass({4, watch, watch}, false);
        ASSERT_TRUE(fast) << fast.error();
        EXPECT_TRUE(fast->skipped_solve);
        // A skipped solve still leaves an entry for each frame: four zeros, not an empty list.
        EXPECT_EQ(fast->compute, std::vector<std::uint64_t>(4, 0));
        for (const auto* list : {&fast->sync, &fast->apply, &fast->draw}) EXPECT_EQ(list->size(), 4u);
        auto painted = scroll_pass({4, watch, watch}, false, true);
        ASSERT_TRUE(painted) << painted.error();
        for (const auto* list : {&painted->record, &painted->raster, &painted->area}) EXPECT_EQ(list->size(), 4u);
        // Every step scrolls, so every frame paints something, never more than the window.
        for (std::uint64_t area : painted->area) {
            EXPECT_GT(area, 0u);
            EXPECT_LE(area, std::uint64_t(bench_width) * bench_height);
        }
        // Solve times depend on the machine, so the baseline is held only to one compute entry for
        // each of its two frames.
        auto baseline = scroll_pass({2, watch, false}, true);
        ASSERT_TRUE(baseline) << baseline.error();
        EXPECT_EQ(baseline->compute.size(), 2u);
    }
}

// Past the end of the page and back: every step moves it and paints only what it uncovers, the
// step that meets the end included.
TEST(ScrollBench, EveryStepMovesAndPaintsAStripAcrossTheEnds)
{
    const std::uint64_t steps = 70; // the watch page ends after about 30
    auto painted = scroll_pass({steps, true, true}, false, true);
    ASSERT_TRUE(painted) << painted.error();
    // Equality with steps means that no step was lost at either end of the page.
    EXPECT_EQ(painted->moved, steps);
    ASSERT_EQ(painted->area.size(), steps);
    // With the 1280x900 window of the headlines the limit is 288,000 of 1,152,000 pixels, so a
    // step that repainted the whole window would fail.
    for (std::size_t i = 0; i < steps; ++i)
        EXPECT_LT(painted->area[i], std::uint64_t(bench_width) * bench_height / 4) << "step " << i;
}

TEST(ScrollBench, PagesHoldTheCardsAskedForOrSixtyComments)
{
    AmbroModel home = bench_model(false);
    ASSERT_EQ(home.fetched.videos.size(), bench_home_cards);
    EXPECT_EQ(home.screen.route, ViewRoute(route::Home{}));
    // The bench cards start with this catalogue and repeat it in the same order once it runs out.
    // The first repeated card has _1 added to its id and the next one _2, which keeps the copies
    // apart.
    AmbroModel sample = sample_catalogue();
    std::size_t originals = sample.fetched.videos.size();
    EXPECT_EQ(home.fetched.videos[originals].id, sample.fetched.videos[0].id + "_1");
    // The remainder keeps the index valid even if the sample held a single video, whose second
    // copy would then be expected here.
    EXPECT_EQ(home.fetched.videos[originals + 1].id, sample.fetched.videos[1 % originals].id + "_2");

    AmbroModel watch = bench_model(true);
    const auto* route = std::get_if<route::Watch>(&watch.screen.route);
    ASSERT_NE(route, nullptr);
    const Video* video = watch.fetched.video_by_id(route->video_id);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->comments.size(), bench_watch_comments);
    const Video* original = sample.fetched.video_by_id(route->video_id);
    // Comments repeat too, but unchanged: the first one past the original list equals the
    // original's first.
    EXPECT_EQ(video->comments[original->comments.size()], original->comments[0]);

    // A long page of either kind: the feed holds the cards asked for, every one of a subscribed channel.
    EXPECT_EQ(bench_model(false, 800).fetched.videos.size(), 800u);
    AmbroModel feed = bench_model(false, 3000, true);
    EXPECT_EQ(feed.screen.route, ViewRoute(route::Subscriptions{}));
    EXPECT_EQ(subscription_videos(feed.library, feed.fetched).size(), 3000u);
}

TEST(FrameStats, MedianMaxAndAverageOfMicroseconds)
{
    // An empty list gives 0 from all three functions, so a pass without frames needs no special
    // case.
    const std::vector<std::uint64_t> empty;
    EXPECT_EQ(median_micros(empty), 0u);
    EXPECT_EQ(max_micros(empty), 0u);
    EXPECT_EQ(average_micros(empty), 0u);
    // Sorted, these are 100, 200, 300, 900. Index 4 / 2 = 2 holds 300, the upper of the two middle
    // values and not their mean of 250.
    const std::vector<std::uint64_t> times{900, 100, 300, 200};
    EXPECT_EQ(median_micros(times), 300u); // index len / 2 of the sorted copy
    EXPECT_EQ(max_micros(times), 900u);
    // The sum is 1500, and 1500 / 4 = 375.
    EXPECT_EQ(average_micros(times), 375u);
    EXPECT_DOUBLE_EQ(to_millis(1500), 1.5);
}

} // namespace
} // namespace ambro::probes
