/*
 * Runs whole command lines through ProbeFakes and checks two outcomes: no status and no output
 * when no probe is asked for, and status 1 with an escaped error line when a probe fails.
 */
#include "probe_fakes.hpp"

#include <gtest/gtest.h>

namespace ambro::probes {
namespace {

using testing::ProbeFakes;

TEST(Probes, TheWindowOpensWhenNoModeIsAskedFor)
{
    ProbeFakes fakes;
    const std::vector<std::string> command_lines[] = {
        {},
        {"--route", "watch:abc", "--narrow"},
        {"--probe-engines"},
        {"--live-shots"},
    };
    for (const auto& args : command_lines) {
        SCOPED_TRACE(::testing::PrintToString(args));
        auto run = fakes.run(args);
        EXPECT_EQ(run.status, std::nullopt);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
    }
    EXPECT_TRUE(fakes.ytdlp.calls().empty());
    EXPECT_TRUE(fakes.server.requests().empty());
}

TEST(Probes, ErrorsAreShownInTheirDebugForm)
{
    ProbeFakes fakes;
    fakes.ytdlp.reply_when("/results?search_query=", "", "ERROR: \"bad\"\tline\x1b[31m\n", 1);
    auto run = fakes.run({"--probe-ytdlp", "q"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.ends_with("\nError: \"yt-dlp failed: ERROR: \\\"bad\\\"\\tline\\u{1b}[31m\"\n")) << run.err;
}

} // namespace
} // namespace ambro::probes
