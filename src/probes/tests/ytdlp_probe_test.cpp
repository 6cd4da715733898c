/*
 * Runs --probe-ytdlp against a scripted yt-dlp and checks the report, the warnings and the exit
 * status. script() installs good replies for the search, the details and the channel, each picked
 * by a piece of text in the tool's arguments, and a test can then add a rule of its own to change
 * one stage. The probe takes the stages in that order and stops at the first error, so one changed
 * reply is enough to reach an ending.
 */
#include "probe_fakes.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace ambro::probes {
namespace {

using testing::print_line;
using testing::ProbeFakes;

// The part before the query is 40 + 60 + 4 = 104 bytes, so short_url() has to cut it at 72 as well
// as drop the query.
const std::string long_thumb = "https://img.example.test/vi/bbbbbbbbbbb/" + std::string(60, 'x') + ".jpg?sqp=signature";

// Two results that cover both forms of the thumbnail line: the first URL only loses its query, the
// second is also cut. The id and channel id of the first result are the ones the later stages ask
// for.
std::string search_listing()
{
    return R"({"_type":"playlist","entries":[
      {"id":"aaaaaaaaaaa","title":"Big Buck Bunny","channel":"Blender","channel_id":"UCblender00000000000000","view_count":1234,
       "thumbnails":[{"url":"https://img.example.test/vi/aaaaaaaaaaa/hq.jpg?sqp=abc","width":480,"height":360}]},
      {"id":"bbbbbbbbbbb","title":"Bunny \"remix\"","channel":"Fans","channel_id":"UCfans0000000000000000","view_count":7,
       "thumbnails":[{"url":")" +
           long_thumb + R"(","width":480,"height":360}]}
    ]})";
}

// The four uploads are one more than the probe lists. They carry no thumbnails, so the report is
// expected to show addresses made from the image origin and the upload's id.
std::string channel_listing(bool with_banner)
{
    // The banner entry brings its own trailing comma, so the array is valid JSON with or without
    // it.
    std::string banner =
        with_banner ? R"({"id":"banner_uncropped","url":"https://img.example.test/banner.jpg?x=1"},)" : "";
    return R"({"_type":"playlist","id":"UCblender00000000000000","channel":"Blender","channel_id":"UCblender00000000000000",
      "channel_follower_count":4200,"channel_is_verified":true,"thumbnails":[)" +
           banner +
           R"({"id":"avatar_uncropped","url":"https://img.example.test/avatar.png"}],
      "entries":[{"id":"u1111111111","title":"Upload one"},{"id":"u2222222222","title":"Upload two"},
                 {"id":"u3333333333","title":"Upload three"},{"id":"u4444444444","title":"Upload four"}]})";
}

// The search, details and channel replies; rules added later win.
void script(fake_ytdlp::FakeYtDlp& fake, bool with_banner = true)
{
    fake.reply_when("/results?search_query=", search_listing());
    // The order of these values matters: 5000 and 321 are reported as views and likes, and the
    // description of 12 bytes as desc_len=12.
    fake.reply_when("%(like_count)j", print_line({R"("aaaaaaaaaaa")", "\"Big Buck Bunny (full)\"", R"("Blender")",
                                                  R"("UCblender00000000000000")", "NA", "5000", "321", "596",
                                                  R"("20080410")", R"("Twelve byte.")", "false"}));
    fake.reply_when("/videos", channel_listing(with_banner));
}

TEST(YtdlpProbe, ReportsSearchDetailsAndChannel)
{
    ProbeFakes fakes;
    script(fakes.ytdlp);
    auto run = fakes.run({"--probe-ytdlp", "bunny"});
    EXPECT_EQ(run.status, 0);
    const std::string img = fakes.settings.endpoints.image_origin;
    // The details title ends in "(full)" while the search title does not, which shows that each
    // line is filled from its own reply. The fourth upload is counted but not listed.
    EXPECT_EQ(run.out, "probe-ytdlp: backend = yt-dlp 2023.03.04\n"
                       "probe-ytdlp: searching YouTube for \"bunny\" …\n"
                       "  2 REAL results from YouTube:\n"
                       "   1. [aaaaaaaaaaa] Big Buck Bunny — Blender (1234 views)\n"
                       "        thumb=https://img.example.test/vi/aaaaaaaaaaa/hq.jpg\n"
                       "   2. [bbbbbbbbbbb] Bunny \"remix\" — Fans (7 views)\n"
                       "        thumb=" +
                           long_thumb.substr(0, 72) +
                           "…\n"
                           "\nprobe-ytdlp: video_details [aaaaaaaaaaa] …\n"
                           "  title=Big Buck Bunny (full) channel=Blender views=5000 likes=321 desc_len=12\n"
                           "  thumb=" +
                           img +
                           "/vi/aaaaaaaaaaa/hqdefault.jpg\n"
                           "\nprobe-ytdlp: channel [UCblender00000000000000] …\n"
                           "  Blender (4200 subscribers, verified=true); 4 uploads\n"
                           "  avatar_url = https://img.example.test/avatar.png\n"
                           "  banner_url = https://img.example.test/banner.jpg\n"
                           "    upload [u1111111111] Upload one — thumb=" +
                           img +
                           "/vi/u1111111111/hqdefault.jpg\n"
                           "    upload [u2222222222] Upload two — thumb=" +
                           img +
                           "/vi/u2222222222/hqdefault.jpg\n"
                           "    upload [u3333333333] Upload three — thumb=" +
                           img + "/vi/u3333333333/hqdefault.jpg\n");
    EXPECT_EQ(run.err, "probe-ytdlp: constructing the yt-dlp backend…\n");
}

TEST(YtdlpProbe, DefaultQueryAndMissingBannerWarning)
{
    ProbeFakes fakes;
    script(fakes.ytdlp, false);
    auto run = fakes.run({"--probe-ytdlp"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("probe-ytdlp: searching YouTube for \"big buck bunny\" …\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  banner_url = <none>\n"), std::string::npos) << run.out;
    // A missing banner is only a warning on the error stream, and the status stays 0.
    EXPECT_EQ(run.err, "probe-ytdlp: constructing the yt-dlp backend…\n"
                       "probe-ytdlp: WARNING — channel avatar/banner url missing.\n");
    // The search is call 1 because building the backend has already run the tool once. The spaces
    // of the query are sent as plus signs.
    EXPECT_EQ(fakes.ytdlp.calls().at(1).back(),
              fakes.settings.endpoints.web_origin + "/results?search_query=big+buck+bunny");
}

TEST(YtdlpProbe, ListsTheFirstTenResults)
{
    ProbeFakes fakes;
    script(fakes.ytdlp);
    std::string entries;
    for (int i = 1; i <= 12; ++i) {
        // These entries have neither a view count nor a thumbnail, so the lines are expected to
        // show 0 views and an address made from the image origin.
        entries +=
            fmt::format(R"({}{{"id":"v{:010}","title":"T{}","channel":"C","channel_id":"UCblender00000000000000"}})",
                        i > 1 ? "," : "", i, i);
    }
    // Added after script(), this rule takes over the search alone; the details and the channel
    // still get the good replies.
    fakes.ytdlp.reply_when("/results?search_query=", R"({"entries":[)" + entries + "]}");
    auto run = fakes.run({"--probe-ytdlp", "many"});
    EXPECT_EQ(run.status, 0);
    const std::string img = fakes.settings.endpoints.image_origin;
    EXPECT_NE(run.out.find("  12 REAL results from YouTube:\n"), std::string::npos) << run.out;
    // The details heading follows the tenth result directly, which proves that results 11 and 12
    // are not listed although the headline counts them.
    EXPECT_NE(run.out.find("  10. [v0000000010] T10 — C (0 views)\n        thumb=" + img +
                           "/vi/v0000000010/hqdefault.jpg\n\nprobe-ytdlp: video_details [v0000000001] …\n"),
              std::string::npos)
        << run.out;
}

TEST(YtdlpProbe, EndingsOfTheProbe)
{
    struct Case {
        std::string name;
        std::function<void(fake_ytdlp::FakeYtDlp&)> script;
        int status;
        std::string err_tail;
    };
    // Each row spoils one stage. An empty search ends with status 2, since the tool worked but
    // found nothing, and a failure at any stage ends with 1 and its error text.
    const Case cases[] = {
        {"empty search", [](auto& f) { f.reply_when("/results?search_query=", R"({"entries":[]})"); }, 2,
         "probe-ytdlp: EMPTY result set — reached yt-dlp but nothing parsed.\n"},
        {"failed search", [](auto& f) { f.reply_when("/results?search_query=", "", "ERROR: no network\n", 1); }, 1,
         "Error: \"yt-dlp failed: ERROR: no network\"\n"},
        {"failed details", [](auto& f) { f.reply_when("%(like_count)j", "", "ERROR: gone\n", 1); }, 1,
         "Error: \"yt-dlp failed: ERROR: gone\"\n"},
        {"failed channel", [](auto& f) { f.reply_when("/videos", "not json"); }, 1, "Error: \"yt-dlp JSON parse: "},
        {"tool missing its version", [](auto& f) { f.version("", 2); }, 1,
         "Error: \"yt-dlp backend: yt-dlp --version failed\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New fakes for each case, so a rule from one row cannot answer in the next.
        ProbeFakes own;
        script(own.ytdlp);
        // This has to come after script(): installed first, the row's rule would lose to the good
        // replies.
        c.script(own.ytdlp);
        // Uses the form with an equals sign, while the other tests pass the query as a separate
        // argument.
        auto run = own.run({"--probe-ytdlp=bunny"});
        EXPECT_EQ(run.status, c.status);
        // The text may stand anywhere in the error output, because the JSON row gives only the
        // start of its message and the rest comes from the parser.
        EXPECT_NE(run.err.rfind(c.err_tail), std::string::npos) << run.err;
    }
}

} // namespace
} // namespace ambro::probes
