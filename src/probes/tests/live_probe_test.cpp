/*
 * Runs the metadata probe against canned InnerTube pages and compares its transcript. The search
 * comes first; its first video then supplies the id for the details and related steps and the
 * channel id for the uploads step, and trending comes last. A search that fails or finds no video
 * ends the run with status 2, while a failure in a later step is written to standard error and the
 * status stays 0.
 */
#include "probe_fakes.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sstream>

namespace ambro::probes {
namespace {

using loopback::Reply;
using testing::channel_item;
using testing::ProbeFakes;
using testing::search_page;
using testing::skelda_fixture;
using testing::video_item;

// A channel sits between the two videos, so a transcript that numbers them 1 and 2 also shows that
// channels are left out of the list and the count.
std::string two_videos()
{
    return search_page(
        video_item("vidA0000001", "First", "UCchanA", "Chan A", "https://yt3.example.test/a", "1,234 views") + "," +
        channel_item("UCchanC", "Chan C", "https://yt3.example.test/c") + "," +
        video_item("vidB0000002", "Second", "UCchanB", "Chan B", "", "5 views"));
}

TEST(LiveProbe, ReportsSearchAndTheFirstResultsPages)
{
    ProbeFakes fakes;
    fakes.serve_search(two_videos());
    fakes.serve_watch(skelda_fixture("watch_page.json"));
    // Channel and trending requests share one path and differ just in the browse id in the body.
    // Whatever is not the trending id gets the channel page.
    fakes.server.route("/web/youtubei/v1/browse", [](const loopback::RecordedRequest& r) {
        bool trending = r.body.find("\"browseId\":\"FEtrending\"") != std::string::npos;
        return Reply::text(200, skelda_fixture(trending ? "trending_reply.json" : "channel_page.json"));
    });
    auto run = fakes.run({"--probe", "rust"});
    EXPECT_EQ(run.status, 0);
    // "1,234 views" from the search page must come out as the number 1234. The details name Ferris
    // Talks instead of Chan A because they are read from the watch page, not carried over from the
    // search result.
    EXPECT_EQ(run.out, "probe: backend = no_botguard (metadata only)\n"
                       "probe: searching YouTube for \"rust\" …\n"
                       "probe: 2 REAL results from YouTube:\n"
                       "   1. [vidA0000001] First  — Chan A (1234 views)\n"
                       "   2. [vidB0000002] Second  — Chan B (5 views)\n"
                       "\nprobe: video_details [vidA0000001] …\n"
                       "  title=Borrowing, explained channel=Ferris Talks views=48213 likes=1024 desc_len=21\n"
                       "probe: related [vidA0000001] …\n"
                       "  1 recommendations; first: \"Lifetimes without tears\"\n"
                       "probe: channel_videos [UCchanA] …\n"
                       "  Ferris Talks (98700 subs, verified=true); 1 uploads; first: \"Traits in depth\"\n"
                       "probe: trending …\n"
                       "  3 videos; first: \"Morning news\"\n");
    EXPECT_EQ(run.err, "probe: constructing the live skelda backend…\n");
}

// A title is the service's text: escape sequences in it reach the terminal as text, not as
// commands that clear the screen or move the cursor back over the lines before.
TEST(LiveProbe, PrintsRemoteTextWithItsControlCharactersEscaped)
{
    ProbeFakes fakes;
    fakes.serve_search(
        search_page(video_item("vidA0000001", R"(Clear\u001b[2J\u001b]0;owned\u0007 back\r over \u009b31m red\ttab)",
                               "UCchanA", R"(Chan\u001b[1A)", "", "1 view")));
    auto run = fakes.run({"--probe", "rust"});
    for (char control : {'\x1b', '\x07', '\r'})
        EXPECT_EQ(run.out.find(control), std::string::npos) << int(control) << " reached the terminal";
    // U+009B is the two bytes C2 9B in UTF-8. Both are searched for, since 9B alone can also be
    // part of an ordinary character.
    EXPECT_EQ(run.out.find("\xC2\x9B"), std::string::npos) << "a C1 control reached the terminal";
    // Control characters appear as their hex code in braces, but the tab is printed as it is.
    EXPECT_NE(
        run.out.find("   1. [vidA0000001] Clear\\u{1b}[2J\\u{1b}]0;owned\\u{7} back\\u{d} over \\u{9b}31m red\ttab"
                     "  — Chan\\u{1b}[1A (1 views)\n"),
        std::string::npos)
        << run.out;
}

TEST(LiveProbe, ListsTheFirstFifteenResults)
{
    ProbeFakes fakes;
    std::string items;
    for (int i = 1; i <= 17; ++i) {
        // Padding to eight digits gives ids of eleven characters, such as vid00000001 for i = 1.
        // The comma goes before each item but the first, which keeps the JSON list valid.
        items += (i > 1 ? "," : "") +
                 video_item(fmt::format("vid{:08}", i), fmt::format("T{}", i), "UCx", "X", "", "1 view");
    }
    fakes.serve_search(search_page(items));
    auto run = fakes.run({"--probe", "many"});
    EXPECT_EQ(run.status, 0);
    // The heading counts the 17 results found, not the 15 listed.
    EXPECT_NE(run.out.find("probe: 17 REAL results from YouTube:\n"), std::string::npos) << run.out;
    // The blank line and the next step must follow item 15 directly, which rules out a sixteenth
    // line.
    EXPECT_NE(run.out.find("  15. [vid00000015] T15  — X (1 views)\n\nprobe: video_details [vid00000001] …\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("[vid00000016]"), std::string::npos) << run.out;
}

TEST(LiveProbe, FailedStepsGoToStandardErrorAndTheProbeGoesOn)
{
    ProbeFakes fakes;
    fakes.serve_search(two_videos());
    // An empty value after the equals sign selects the default query, "rust programming". Just the
    // search has been given a page, so the four later steps have nothing to read.
    auto run = fakes.run({"--probe="});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "probe: backend = no_botguard (metadata only)\n"
                       "probe: searching YouTube for \"rust programming\" …\n"
                       "probe: 2 REAL results from YouTube:\n"
                       "   1. [vidA0000001] First  — Chan A (1234 views)\n"
                       "   2. [vidB0000002] Second  — Chan B (5 views)\n"
                       "\nprobe: video_details [vidA0000001] …\n"
                       "probe: related [vidA0000001] …\n"
                       "probe: channel_videos [UCchanA] …\n"
                       "probe: trending …\n");
    // Each line is compared by its start, because the rest is the reason for the failure.
    const std::string expected_err_starts[] = {
        "probe: constructing the live skelda backend…",
        "  video_details failed: ", "  related failed: ", "  channel_videos failed: ", "  trending failed: "};
    std::istringstream lines(run.err);
    std::string line;
    for (const std::string& start : expected_err_starts) {
        ASSERT_TRUE(std::getline(lines, line)) << run.err;
        EXPECT_TRUE(line.starts_with(start)) << line;
    }
    // A further line would mean that a step reported twice or that something else failed.
    EXPECT_FALSE(std::getline(lines, line)) << run.err;
}

TEST(LiveProbe, FailedOrEmptySearchFindsNothing)
{
    // err_line is looked for right after a line break. It may be a whole line or, as in the failed
    // case, just the start of one.
    struct Case {
        std::string name;
        Reply reply;
        std::string err_line;
    };
    // The empty case does hold a channel: a page without videos counts as empty even when it has
    // other results.
    const Case cases[] = {
        {"empty", Reply::text(200, search_page(channel_item("UCchanC", "Chan C", ""))),
         "probe: EMPTY result set — network reached YouTube but no videos parsed.\n"},
        {"failed", Reply::text(404, "{}"), "probe: LIVE SEARCH FAILED (network/parse): search: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New fakes for each case keep the request count below from including the case before.
        ProbeFakes fakes;
        fakes.server.route("/web/youtubei/v1/search", c.reply);
        auto run = fakes.run({"--probe", "x"});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("\n" + c.err_line), std::string::npos) << run.err;
        // The watch page must not be requested, as there is no first video to ask about.
        EXPECT_EQ(fakes.server.count("/web/youtubei/v1/next"), 0u);
    }
}

} // namespace
} // namespace ambro::probes
