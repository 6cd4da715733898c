/*
 * Checks how a command line becomes a developer mode, using tables of arguments and the mode each
 * should give. The helpers add the program name, select a mode and compare it whole, so a row also
 * pins the fields it leaves at their defaults. The tables cover how values are read, which mode
 * wins when several are asked for, and the flags with rules of their own. The last test looks at
 * the underlying flag lookup directly.
 */
#include "probes/developer_flags.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ambro::probes {
namespace {

using Args = std::vector<std::string>;

// Takes the arguments by value, so putting the program name in front leaves the table's row as it
// was. Without that name the first flag would sit where the program name belongs.
std::optional<DeveloperMode> select(Args args)
{
    args.insert(args.begin(), "ambro");
    return select_mode(args);
}

struct Case {
    Args args;
    // Empty when the arguments ask for no developer mode.
    std::optional<DeveloperMode> expected;
};

void expect_modes(std::span<const Case> cases)
{
    for (const Case& c : cases) {
        // Names the row's arguments in a failure message, since the comparison sits on one line
        // shared by the tables.
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(select(c.args), c.expected);
    }
}

const std::string video_id(default_video_id);
const std::string movie(default_movie_query);
const std::string topic(default_search_query);

// Pins the shape of the defaults and not their wording: an id of 11 bytes and a query with exactly
// one space.
TEST(DeveloperFlags, DefaultsAreFixedTexts)
{
    EXPECT_EQ(default_video_id.size(), 11u);
    EXPECT_EQ(std::ranges::count(default_search_query, ' '), 1) << "two words";
}

// A following argument that starts with "--" is taken as the next flag, not as a value, but after
// "=" even "--x" is a value. Only the first "=" separates, so "--probe-avatars=q=1" searches for
// "q=1". An empty value means the default, and a flag has to match in full: "--probes" and
// "--probe-enginex" select nothing.
TEST(DeveloperFlags, ValueFlagsTakeTheNextArgumentOrTheTextAfterEquals)
{
    const Case cases[] = {
        {{"--probe-engine", "abcdefghijk"}, mode::ProbeEngine{"abcdefghijk"}},
        {{"--probe-engine=abcdefghijk"}, mode::ProbeEngine{"abcdefghijk"}},
        {{"--probe-engine"}, mode::ProbeEngine{video_id}},
        {{"--probe-engine="}, mode::ProbeEngine{video_id}},
        {{"--probe-engine", ""}, mode::ProbeEngine{video_id}},
        {{"--probe-engine", "--probe"}, mode::ProbeEngine{video_id}},
        {{"--probe-engine=--x"}, mode::ProbeEngine{"--x"}},
        {{"--probe-play", "vid"}, mode::ProbeEngine{"vid"}},
        {{"--probe-stream=vid"}, mode::ProbeEngine{"vid"}},
        {{"--probe-gst"}, mode::ProbeEngine{video_id}},
        {{"--probe-ytdlp", "two words"}, mode::ProbeYtdlp{"two words"}},
        {{"--probe-ytdlp"}, mode::ProbeYtdlp{movie}},
        {{"--probe-ytdlp="}, mode::ProbeYtdlp{movie}},
        {{"--probe-avatars=q=1"}, mode::ProbeAvatars{"q=1"}},
        {{"--probe-avatars", "--watch"}, mode::ProbeAvatars{movie}},
        {{"--probe", "rust"}, mode::ProbeLive{"rust"}},
        {{"--probe=rust"}, mode::ProbeLive{"rust"}},
        {{"--probe="}, mode::ProbeLive{topic}},
        {{"--probe"}, mode::ProbeLive{topic}},
        {{"--probe-enginex"}, std::nullopt},
        {{"--probes"}, std::nullopt},
        {{"-probe"}, std::nullopt},
        {{}, std::nullopt},
        {{"--route", "home", "--narrow"}, std::nullopt},
    };
    expect_modes(cases);
}

// Position on the command line doesn't decide between modes: "--probe" gives way to the others
// here except the benchmark, wherever it stands. Among the spellings of the engine probe,
// "--probe-gst" yields to "--probe-engine" and "--probe-play", while the same flag given twice
// counts the first time. A flag in a form it doesn't accept is passed over, so
// "--probe-trending=x" or "--live-shots" without a folder lets a later mode run.
TEST(DeveloperFlags, TheFirstModeInTheFixedOrderRuns)
{
    const Case cases[] = {
        {{"--probe", "--probe-trending"}, mode::ProbeTrending{}},
        {{"--probe-trending=x", "--probe"}, mode::ProbeLive{topic}},
        {{"--probe-gst", "a", "--probe-engine", "b"}, mode::ProbeEngine{"b"}},
        {{"--probe-gst", "a", "--probe-play", "b"}, mode::ProbeEngine{"b"}},
        {{"--probe-engine", "a", "--probe-engine", "b"}, mode::ProbeEngine{"a"}},
        {{"--probe-ytdlp", "q", "--live-shots", "out"}, mode::LiveShots{"out", topic}},
        {{"--probe-ytdlp", "q", "--live-shots"}, mode::ProbeYtdlp{"q"}},
        {{"--live-shots"}, std::nullopt},
        {{"--probe-avatars", "--probe-ytdlp", "q"}, mode::ProbeYtdlp{"q"}},
        {{"--probe", "--probe-avatars"}, mode::ProbeAvatars{movie}},
        {{"--bench-scroll", "--probe"}, mode::ProbeLive{topic}},
    };
    expect_modes(cases);
}

// The folder is required and the query optional. The query is the argument after the folder in
// both spellings, and one that starts with "--" is left alone in favour of the default.
TEST(DeveloperFlags, StillImagesTakeAFolderAndAQuery)
{
    const Case cases[] = {
        {{"--live-shots", "out", "cats"}, mode::LiveShots{"out", "cats"}},
        {{"--live-shots", "out"}, mode::LiveShots{"out", topic}},
        {{"--live-shots", "out", "--narrow"}, mode::LiveShots{"out", topic}},
        {{"--live-shots=out", "cats"}, mode::LiveShots{"out", "cats"}},
        {{"--live-shots=out"}, mode::LiveShots{"out", topic}},
        // The folder is whatever follows, even a flag.
        {{"--live-shots", "--narrow", "cats"}, mode::LiveShots{"--narrow", "cats"}},
        {{"--live-shotsx", "out"}, std::nullopt},
    };
    expect_modes(cases);
}

// A count that isn't a whole unsigned 64-bit number gives the default of 90 instead of an error:
// 18446744073709551615 still fits, one more does not. "--watch" right after the flag is no count
// but still works as a modifier, and modifiers may also come before the flag.
TEST(DeveloperFlags, ScrollBenchmarkCountsFramesAndReadsModifiersAnywhere)
{
    // The fields in order are frames, watch, loaded, thumbnails, window, cards and subscriptions;
    // a row that stops early expects defaults for the rest, as with "--cards many".
    const Case cases[] = {
        {{"--bench-scroll", "30"}, mode::BenchScroll{30, false, false}},
        {{"--bench-scroll=45"}, mode::BenchScroll{45, false, false}},
        {{"--bench-scroll"}, mode::BenchScroll{90, false, false}},
        {{"--bench-scroll="}, mode::BenchScroll{90, false, false}},
        {{"--bench-scroll=abc"}, mode::BenchScroll{90, false, false}},
        {{"--bench-scroll", "12x"}, mode::BenchScroll{90, false, false}},
        {{"--bench-scroll", "-5"}, mode::BenchScroll{90, false, false}},
        {{"--bench-scroll", "18446744073709551616"}, mode::BenchScroll{90, false, false}},
        {{"--bench-scroll", "18446744073709551615"}, mode::BenchScroll{18446744073709551615ull, false, false}},
        {{"--bench-scroll", "--watch"}, mode::BenchScroll{90, true, false}},
        {{"--loaded", "--bench-scroll", "5", "--watch"}, mode::BenchScroll{5, true, true}},
        {{"--bench-scroll", "5", "--loaded"}, mode::BenchScroll{5, false, true}},
        {{"--bench-scroll", "5", "--thumbnails", "--window"}, mode::BenchScroll{5, false, false, true, true}},
        {{"--bench-scroll", "5", "--watched"}, mode::BenchScroll{5, false, false}},
        {{"--bench-scroll", "5", "--cards", "3000", "--subscriptions"},
         mode::BenchScroll{5, false, false, false, false, 3000, true}},
        {{"--cards=800", "--bench-scroll", "--window"}, mode::BenchScroll{90, false, false, false, true, 800}},
        {{"--bench-scroll", "--cards", "many"}, mode::BenchScroll{90, false, false}},
    };
    expect_modes(cases);
}

// The difference matters to the modes: a missing flag selects nothing, while an empty value
// selects the mode with its default. "--a" is empty because the argument after it is another flag.
TEST(DeveloperFlags, FlagValueTellsAbsentFromEmpty)
{
    const Args args{"ambro", "--a", "--b=", "--c", "x"};
    EXPECT_EQ(flag_value(args, "--z"), std::nullopt);
    EXPECT_EQ(flag_value(args, "--a"), "");
    EXPECT_EQ(flag_value(args, "--b"), "");
    EXPECT_EQ(flag_value(args, "--c"), "x");
}

} // namespace
} // namespace ambro::probes
