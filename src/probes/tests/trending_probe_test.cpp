/*
 * Runs --probe-trending against a loopback server and checks the exit status and the printed text.
 * The replies decide the path: videos from the browse endpoint end the probe at once, while an
 * error or an empty page there sends it on to one search per topic. The helpers build the pages
 * and tell the topics apart by the query in the request body.
 */
#include "probe_fakes.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace ambro::probes {
namespace {

using loopback::RecordedRequest;
using loopback::Reply;
using testing::ProbeFakes;
using testing::search_page;
using testing::skelda_fixture;
using testing::video_item;

// Matches the key and both quotes along with the query, so a longer query that merely contains the
// topic does not count. The body has to be compact JSON, with no space after the colon.
bool asks_for(const RecordedRequest& r, std::string_view query)
{
    return r.body.find("\"query\":\"" + std::string(query) + "\"") != std::string::npos;
}

TEST(TrendingProbe, TheDedicatedEndpointIsEnoughWhenItAnswers)
{
    ProbeFakes fakes;
    fakes.serve_browse("FEtrending", skelda_fixture("trending_reply.json"));
    auto run = fakes.run({"--probe-trending", "--probe"});
    EXPECT_EQ(run.status, 0);
    // The second video has no channel name, so its line ends after the title without a dash.
    EXPECT_EQ(run.out, "probe-trending: calling the dedicated trending endpoint (FEtrending)…\n"
                       "  REAL trending returned 3 videos:\n"
                       "   1. [trend000001] Morning news — Daily Desk\n"
                       "   2. [reel0000001] Cat meets cucumber\n"
                       "   3. [trend000002] Match highlights\n");
    EXPECT_EQ(run.err, "probe-trending: constructing the live skelda backend…\n");
    // A search here would mean that the probe went on to the popular feed although it already had
    // videos.
    EXPECT_EQ(fakes.server.count("/web/youtubei/v1/search"), 0u);
}

// A well-formed page whose contents list is empty: the endpoint answers without an error but with
// no videos, which is reported differently from a failed request.
const std::string empty_trending_page =
    R"({"responseContext":{},"contents":{"twoColumnBrowseResultsRenderer":{"tabs":[{"tabRenderer":{)"
    R"("endpoint":{"browseEndpoint":{"browseId":"FEtrending"}},"title":"Now","selected":true,)"
    R"("content":{"richGridRenderer":{"contents":[]}}}}]}}})";

// Builds a browse page with the given number of videos, counted from 1: trending_page(2) holds
// trend000001 titled T1 and trend000002 titled T2.
std::string trending_page(int videos)
{
    std::string items;
    for (int i = 1; i <= videos; ++i) {
        // fmt turns doubled braces into literal ones, so the JSON is written with {{ and }}. The
        // three single-brace fields take the separating comma, the id padded to six digits and the
        // title number.
        items += fmt::format(
            R"({}{{"richItemRenderer":{{"content":{{"videoRenderer":{{"videoId":"trend{:06}","title":{{"runs":[{{"text":"T{}"}}]}},)"
            R"("thumbnail":{{"thumbnails":[]}},)"
            R"("lengthText":{{"simpleText":"1:00"}},"viewCountText":{{"simpleText":"5 views"}}}}}},"trackingParams":"CAIQ"}}}})",
            i > 1 ? "," : "", i, i);
    }
    // The wrapper is concatenated and not formatted, so its braces stay single.
    return R"({"responseContext":{},"contents":{"twoColumnBrowseResultsRenderer":{"tabs":[{"tabRenderer":{)"
           R"("endpoint":{"browseEndpoint":{"browseId":"FEtrending"}},"title":"Now","selected":true,)"
           R"("content":{"richGridRenderer":{"trackingParams":"CAEQ","contents":[)" +
           items + "]}}}}]}}}";
}

TEST(TrendingProbe, ListsTheFirstFifteen)
{
    ProbeFakes fakes;
    // Two more than the probe lists: the headline still counts all 17, while the output ends with
    // number 15.
    fakes.serve_browse("FEtrending", trending_page(17));
    auto run = fakes.run({"--probe-trending"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.starts_with("probe-trending: calling the dedicated trending endpoint (FEtrending)…\n"
                                    "  REAL trending returned 17 videos:\n"
                                    "   1. [trend000001] T1\n"))
        << run.out;
    EXPECT_TRUE(run.out.ends_with("  15. [trend000015] T15\n")) << run.out;
}

// News has two videos, music none, gaming fails, the rest one each.
Reply popular(const RecordedRequest& r)
{
    if (asks_for(r, "news")) {
        return Reply::text(200,
                           search_page(video_item("news0000001", "Top story", "UCn", "N", "", "2,500 views") + "," +
                                       video_item("news0000002", "Second story", "UCn", "N", "", "10 views")));
    }
    if (asks_for(r, "music")) return Reply::text(200, search_page(""));
    // A failed topic must not stop the probe, so the topics after gaming are still expected to
    // have results.
    if (asks_for(r, "gaming")) return Reply::text(404, "{}");
    return Reply::text(200, search_page(video_item("other000001", "Any", "UCo", "O", "", "3 views")));
}

TEST(TrendingProbe, ComposesAPopularFeedWhenTheEndpointFails)
{
    ProbeFakes fakes;
    fakes.server.route("/web/youtubei/v1/browse", Reply::text(404, "{}"));
    // The route gets the function itself, so each search is answered according to its own query.
    fakes.server.route("/web/youtubei/v1/search", popular);
    auto run = fakes.run({"--probe-trending"});
    EXPECT_EQ(run.status, 0);
    const std::string head = "probe-trending: calling the dedicated trending endpoint (FEtrending)…\n"
                             "  dedicated endpoint FAILED (as expected, it is retired): trending: ";
    ASSERT_TRUE(run.out.starts_with(head)) << run.out;
    // The backend's error text after head is left open. The search for the line break starts
    // behind head, and the + 1 steps over it, so the exact comparison begins with the popular
    // feed. Its total of 5 is two news videos plus one each for technology, sports and science;
    // the 6 counts the topics asked, music and gaming included.
    EXPECT_EQ(run.out.substr(run.out.find('\n', head.size()) + 1),
              "\nprobe-trending: composing a REAL popular feed via view-count-sorted, last-week search…\n"
              "        news: 2 popular videos; top: [news0000001] Top story (2500 views)\n"
              "       music: empty\n"
              "  technology: 1 popular videos; top: [other000001] Any (3 views)\n"
              "      sports: 1 popular videos; top: [other000001] Any (3 views)\n"
              "     science: 1 popular videos; top: [other000001] Any (3 views)\n"
              "probe-trending: composed feed draws on 5 real popular videos across 6 topics.\n");
    // The failure of gaming goes to the error stream, which is why the output above has no line
    // for it.
    EXPECT_TRUE(run.err.starts_with("probe-trending: constructing the live skelda backend…\n"
                                    "      gaming: FAILED: popular_search \"gaming\": "))
        << run.err;
}

TEST(TrendingProbe, NoPopularResultsAtAllFindsNothing)
{
    ProbeFakes fakes;
    fakes.serve_browse("FEtrending", empty_trending_page);
    fakes.serve_search(search_page(""));
    auto run = fakes.run({"--probe-trending"});
    // Status 2 means that the probe ran but found nothing, as opposed to 0 when it found videos.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "probe-trending: calling the dedicated trending endpoint (FEtrending)…\n"
                       "  dedicated endpoint returned EMPTY (no error, no videos).\n\n"
                       "\nprobe-trending: composing a REAL popular feed via view-count-sorted, last-week search…\n"
                       "        news: empty\n       music: empty\n      gaming: empty\n"
                       "  technology: empty\n      sports: empty\n     science: empty\n");
    EXPECT_EQ(run.err, "probe-trending: constructing the live skelda backend…\n"
                       "probe-trending: no popular results at all — network/parse failure.\n");
}

} // namespace
} // namespace ambro::probes
