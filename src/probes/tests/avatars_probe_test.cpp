/*
 * Runs the avatar probe against a fake yt-dlp and a loopback server and compares its printed
 * output. The fixture sets up two searches that overlap only partly, with pictures that load, fail
 * to decode or are missing, so that one run goes through the different outcomes. The second test
 * then replaces single replies with failures to separate those the probe survives from the one
 * that ends it. The format sniffing it prints is tested on its own first.
 */
#include "probe_fakes.hpp"

#include "probes/image_check.hpp"

#include <test_support/picture_bytes.hpp>

#include <gtest/gtest.h>

namespace ambro::probes {
namespace {

using loopback::Reply;
using testing::channel_item;
using testing::ProbeFakes;
using testing::search_page;
using testing::skelda_fixture;
using testing::video_item;

// Two bytes of a JPEG's start are too few, and RIFF counts as WEBP only with the second tag after
// the size: WAVE or a bare "RIFF" is OTHER.
TEST(ImageSniff, NamesTheFormatByItsLeadingBytes)
{
    // The RIFF samples contain zero bytes, so their lengths, 16 and 12, are given explicitly; a
    // plain literal would end at the first zero.
    const std::pair<std::string, std::string_view> cases[] = {
        {"\xff\xd8\xff\xe0rest", "JPEG"},
        {"\xff\xd8", "OTHER"},
        {"\x89PNG\r\n", "PNG"},
        {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "WEBP"},
        {std::string("RIFF\x10\0\0\0WAVE", 12), "OTHER"},
        {"RIFF", "OTHER"},
        {"GIF89a", "GIF"},
        {"", "OTHER"},
        {"<html>", "OTHER"},
    };
    for (const auto& [bytes, format] : cases) EXPECT_EQ(sniff_image_format(bytes), format) << bytes;
}

class AvatarsProbe : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string img = fakes.server.url("/img");
        // Four videos chosen for the matching counts: two share a channel, which makes it the
        // dominant one, one has an id the other search doesn't know, and one has no id and spaces
        // around its name. The thumbnail on the first is a video picture and must not be printed
        // as an avatar.
        fakes.ytdlp.reply_when("/results?search_query=", R"({"entries":[
          {"id":"y1111111111","title":"One","channel":"Alpha","channel_id":"UCalpha","thumbnails":[{"url":")" +
                                                             img +
                                                             R"(/alpha.png","width":480,"height":360}]},
          {"id":"y2222222222","title":"Two","channel":"Alpha","channel_id":"UCalpha"},
          {"id":"y3333333333","title":"Three","channel":"Beta","channel_id":"UCbeta"},
          {"id":"y4444444444","title":"Four","channel":" Gamma "}]})");
        // The query on this picture's URL is there to be dropped in the printed line. No route
        // serves the picture, so its fetch fails.
        fakes.ytdlp.reply_when("/videos", R"({"channel":"Alpha","channel_id":"UCalpha","channel_follower_count":12,
          "thumbnails":[{"id":"avatar_uncropped","url":")" +
                                              img + R"(/channel.png?sz=900"}],"entries":[]})");
        // Names differ from the yt-dlp ones in case, and "beta" comes with another id, so it can
        // match by name but not by id.
        fakes.serve_search(search_page(video_item("s1", "S1", "UCalpha", "Alpha", img + "/alpha.png", "1 view") + "," +
                                       video_item("s2", "S2", "UCother", "beta", img + "/beta.png", "2 views") + "," +
                                       channel_item("UCgamma", "GAMMA", img + "/gamma.png")));
        // The recorded page belongs to another channel than the one asked for, which is why the
        // expected line shows a different id and name.
        fakes.serve_browse("UCalpha", skelda_fixture("channel_page.json"));
        fakes.server.route("/img/alpha.png", Reply::text(200, test_support::png_bytes()));
        // Starts like a JPEG but can't be decoded: the format is recognised while the decoder
        // refuses it. Its 24 bytes are 3 of signature and 21 of text. The "beta" picture gets no
        // route at all and fails earlier, in the fetch.
        fakes.server.route("/img/gamma.png", Reply::text(200, "\xff\xd8\xff not really a picture"));
    }

    ProbeFakes fakes;
};

// By id only the two UCalpha videos match, hence 2/4. By name, "Beta" meets "beta" and " Gamma "
// meets "GAMMA" once case and outer spaces are ignored, hence 4/4.
TEST_F(AvatarsProbe, ComparesBothSourcesAndFetchesTheirAvatars)
{
    auto run = fakes.run({"--probe-avatars", "alpha"});
    EXPECT_EQ(run.status, 0);
    const std::string img = fakes.server.url("/img");
    // Compared as one text, so order counts too: the store's results come sorted by id, with
    // UCgamma before UCother, although the search lists them the other way round.
    EXPECT_EQ(run.out, "\n== yt-dlp search \"alpha\" ==\n"
                       "  [y1111111111] chan_id=UCalpha name=Alpha avatar=<EMPTY>\n"
                       "  [y2222222222] chan_id=UCalpha name=Alpha avatar=<EMPTY>\n"
                       "  [y3333333333] chan_id=UCbeta name=Beta avatar=<EMPTY>\n"
                       "  [y4444444444] chan_id= name= Gamma  avatar=<EMPTY>\n"
                       "\n== skelda search_items \"alpha\" ==\n"
                       "  2 videos, 0 playlists, 1 creators\n"
                       "  vid [s1] chan_id=UCalpha name=Alpha avatar=" +
                           img +
                           "/alpha.png\n"
                           "  vid [s2] chan_id=UCother name=beta avatar=" +
                           img +
                           "/beta.png\n"
                           "  creator id=UCgamma name=GAMMA avatar=" +
                           img +
                           "/gamma.png\n"
                           "\n== fetch-test skelda avatar URLs through the real ImageStore ==\n"
                           "  DECODED id=UCalpha\n     " +
                           img +
                           "/alpha.png\n"
                           "  FAILED  id=UCgamma\n     " +
                           img +
                           "/gamma.png\n"
                           "  FAILED  id=UCother\n     " +
                           img +
                           "/beta.png\n"
                           "\n== by-CHANNEL-ID fold match: 2/4 yt-dlp videos would get an avatar ==\n"
                           "== by-NORMALIZED-NAME fold match: 4/4 yt-dlp videos would get an avatar ==\n"
                           "\n== dominant yt-dlp channel: Alpha id=UCalpha (2 videos) ==\n"
                           "  yt-dlp channel(UCalpha) → id=UCalpha name=Alpha subs=12 avatar=" +
                           img +
                           "/channel.png\n"
                           "  skelda channel(UCalpha) → id=UCferris000000000000000 name=Ferris Talks subs=98700 "
                           "avatar=https://yt3.example.test/ferris=s160\n"
                           "\n== fetch + decode avatar URLs (real transport + ImageStore decoder) ==\n"
                           "  skelda video-item avatar: " +
                           std::to_string(test_support::png_bytes().size()) +
                           " bytes, format=PNG, ImageStore.decode=OK — " + img +
                           "/alpha.png\n"
                           "  skelda creator-row avatar: 24 bytes, format=JPEG, ImageStore.decode=FAILED — " +
                           img +
                           "/gamma.png\n"
                           // The thumbnail was checked already as an avatar: no second line.
                           "  yt-dlp channel-page avatar: FETCH FAILED (store.decode=FAILED) — " +
                           img + "/channel.png\n");
    // Only the progress line goes to the error stream; failed pictures are findings and belong to
    // the output.
    EXPECT_EQ(run.err, "probe-avatars: constructing yt-dlp + skelda backends…\n");
}

TEST_F(AvatarsProbe, FailedChannelPagesAreReportedAndAFailedSearchEndsTheProbe)
{
    // Takes the place of the fixture's channel reply, while the search reply stays, so the probe
    // still gets as far as the channel pages.
    fakes.ytdlp.reply_when("/videos", "", "ERROR: private\n", 1);
    fakes.server.route("/web/youtubei/v1/browse", Reply::text(404, "{}"));
    // An empty value after "=" falls back to the default query, as the heading checked below
    // shows. Both channel pages fail, yet the status stays 0.
    auto run = fakes.run({"--probe-avatars="});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\n== yt-dlp search \"big buck bunny\" ==\n"), std::string::npos) << run.out;
    EXPECT_NE(
        run.out.find("\n  yt-dlp channel FAILED: yt-dlp failed: ERROR: private\n  skelda channel FAILED: channel: "),
        std::string::npos)
        << run.out;

    // Now the second search fails. Nothing can be compared without it, so the status is 1 and the
    // output stops right after that search's heading.
    fakes.server.route("/web/youtubei/v1/search", Reply::text(404, "{}"));
    run = fakes.run({"--probe-avatars"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.ends_with("\n== skelda search_items \"big buck bunny\" ==\n")) << run.out;
    // The opening quote belongs to the expected text: the error is printed in its debug form.
    EXPECT_TRUE(run.err.starts_with("probe-avatars: constructing yt-dlp + skelda backends…\nError: \"search_items: "))
        << run.err;
}

} // namespace
} // namespace ambro::probes
