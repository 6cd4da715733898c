/*
 * Checks the mode that draws the watch, search, home and playlist screens from served data and
 * writes them as PNG files. Most tests run the whole command line and compare the output, the exit
 * status and the files in a temporary folder; two call the model, drawing and theme functions
 * directly. The watch still is made first and does not depend on the search, whereas the others
 * need search results. Missing data skips a still with a note on standard error and keeps status
 * 0, but a file that cannot be written or a failed yt-dlp check ends the mode with status 1.
 */
#include "probe_fakes.hpp"

#include "probes/developer_flags.hpp"
#include "probes/live_shots.hpp"
#include "probes/offline_app.hpp"

#include "screens/tests/screen_frame.hpp"
#include <clips.hpp>
#include <kesto_ui/images/image_decode.hpp>
#include <kesto_ui/window/shot_frame.hpp>
#include <test_support/files.hpp>
#include <test_support/picture_bytes.hpp>
#include <test_support/temp_dir.hpp>

#include <gtest/gtest.h>

#include <filesystem>

namespace ambro::probes {
namespace {

using loopback::Reply;
using testing::channel_item;
using testing::print_line;
using testing::ProbeFakes;
using testing::search_page;
using testing::video_item;

// A two-second clip with pictures, generated once per binary.
const std::string& clip()
{
    static test_support::TempDir dir;
    static std::string bytes;
    // Empty bytes mean that no clip has been made yet. After a failed attempt they stay empty, so
    // the next test tries again and reports its own failure.
    if (bytes.empty()) {
        kesto_player::test_clips::ClipSpec spec;
        spec.seconds = 2;
        auto made = kesto_player::test_clips::make_clip(dir.path(), spec);
        if (!made) ADD_FAILURE() << "could not generate the test clip: " << made.error();
        if (made) bytes = test_support::read_file(*made);
    }
    return bytes;
}

// Stills written and readable back as 1280 × 860 pictures.
void expect_still(const std::filesystem::path& path)
{
    // The ASSERT macros leave just this helper, so one missing still does not keep the caller from
    // checking the next.
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    auto picture = kesto_ui::image_decode::decode(test_support::read_file(path), 4'000'000);
    ASSERT_TRUE(picture) << picture.error();
    // Decoding the file and comparing its size catches a cut-off or wrongly sized picture, which
    // the existence check would let through.
    EXPECT_EQ(picture->width, shot_width);
    EXPECT_EQ(picture->height, shot_height);
}

// Adds avatar pictures and a playable clip to the common fakes. The base class is constructed
// first, so the server and yt-dlp are ready when the constructor body uses them.
struct ShotFakes : ProbeFakes {
    ShotFakes()
    {
        for (const char* picture : {"/img/a.png", "/img/c.png"})
            server.route(picture, Reply{200, "", {{"Content-Type", "image/png"}}, test_support::png_bytes(), {}});
        server.route("/clip.mp4", Reply{200, "", {{"Content-Type", "video/mp4"}}, clip(), {}});
        // This is the default answer for a stream. A test that wants none gives another reply for
        // the same pattern before it calls run.
        ytdlp.reply_when("%(url)j", print_line({"\"" + server.url("/clip.mp4") + "\"", "320", "240", "20", R"("240p")",
                                                R"("320x240")", R"("mp4")", R"("avc1")", R"("mp4a")"}));
    }
};

TEST(LiveShots, WritesTheWatchSearchAndHomeStillsAndSkipsAMissingPlaylist)
{
    ShotFakes fakes;
    // Three avatar situations are covered: a video with an avatar URL, a channel with one, and a
    // video whose avatar URL is empty.
    fakes.serve_search(search_page(
        video_item("vidA0000001", "First", "UCchanA", "Chan A", fakes.server.url("/img/a.png"), "1,234 views") + "," +
        channel_item("UCchanC", "Chan C", fakes.server.url("/img/c.png")) + "," +
        video_item("vidB0000002", "Second", "UCchanB", "Chan B", "", "5 views")));
    test_support::TempDir dir;
    // Neither folder level exists beforehand, so the mode has to create both.
    const std::string folder = (dir / "stills/deeper").string();
    auto run = fakes.run({"--live-shots", folder, "rust"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string watch = folder + "/watch.png";
    const std::string search = folder + "/search.png";
    const std::string home = folder + "/home.png";
    // The whole transcript is compared, so the order watch, search, home is part of what is
    // tested, as is each written path.
    EXPECT_EQ(run.out, "live-shots[watch]: metadata + rangeable stream for [aqz-KE-bpKQ]…\n"
                       "  resolved 240p stream; decoding a real frame via the media engine…\n"
                       "ambro: wrote shot to " +
                           watch +
                           "\n"
                           "  wrote " +
                           watch +
                           "\n"
                           "live-shots[search]: skelda search for \"rust\"…\n"
                           "  2 videos, 0 playlists, 1 creators\n"
                           // Two thumbnails, the first video's avatar and the creator's.
                           "  prewarming 4 thumbnails + avatars…\n"
                           "  images settled: 0 still pending\n"
                           "  -- render-time channel-record state --\n"
                           // Channel stubs of videos carry no avatar; yt-dlp has no channel page for them.
                           "     id=UCchanA name=Chan A avatar=<EMPTY> store=miss\n"
                           "     id=UCchanB name=Chan B avatar=<EMPTY> store=miss\n"
                           "     id=UCchanC name=Chan C avatar=set store=DECODED\n"
                           "ambro: wrote shot to " +
                           search +
                           "\n"
                           "  wrote " +
                           search +
                           "\n"
                           "ambro: wrote shot to " +
                           home +
                           "\n"
                           "  wrote " +
                           home +
                           "\n"
                           "live-shots: done (" +
                           folder + ")\n");
    // The search page lists no playlist. That is a note on standard error and not a failure: the
    // status above stays 0 and no playlist file may appear.
    EXPECT_EQ(run.err, "live-shots[playlist]: no listed playlist resolved — skipping playlist still.\n");
    for (const auto& path : {watch, search, home}) expect_still(path);
    EXPECT_FALSE(std::filesystem::exists(folder + "/playlist.png"));
}

TEST(LiveShots, WithoutAStreamTheWatchStillIsSkippedAndAnEmptySearchEndsTheMode)
{
    ShotFakes fakes;
    // With yt-dlp failing and no Invidious instance set by the fakes, there is no other source for
    // a stream.
    fakes.ytdlp.reply_when("%(url)j", "", "ERROR: no formats\n", 1);
    fakes.serve_search(search_page(""));
    test_support::TempDir dir;
    auto run = fakes.run({"--live-shots", dir.path().string()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // No query follows the folder, so the default "rust programming" is searched. The mode still
    // prints its closing line after skipping the stills.
    EXPECT_EQ(run.out, "live-shots[watch]: metadata + rangeable stream for [aqz-KE-bpKQ]…\n"
                       "live-shots[search]: skelda search for \"rust programming\"…\n"
                       "live-shots: done (" +
                           dir.path().string() + ")\n");
    EXPECT_EQ(run.err, "live-shots[watch]: no Invidious proxy served bytes and no direct URL resolved — skipped the "
                       "watch still (reported honestly, not faked).\n"
                       "live-shots[search]: empty result set — skipping search/home/playlist stills.\n");
    // A skipped still must leave nothing behind, not even an empty file.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(LiveShots, AStillThatCannotBeWrittenEndsTheModeWithAnError)
{
    ShotFakes fakes;
    test_support::TempDir dir;
    // A folder where the picture should go: the write fails whoever runs the test.
    const std::string watch = (dir / "watch.png").string();
    std::filesystem::create_directories(watch);
    auto run = fakes.run({"--live-shots", dir.path().string()});
    EXPECT_EQ(run.status, 1) << run.out;
    // Both success messages contain "wrote", so its absence shows that neither was printed and
    // that no later still was written.
    EXPECT_EQ(run.out.find("wrote"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("could not write " + watch), std::string::npos) << run.err;
}

TEST(LiveShots, StillsOfLiveDataShowNoOfflinePill)
{
    // The empty model is the counter-check: it must show the label, which proves that the text
    // search below can find it.
    const std::pair<AmbroModel, bool> cases[] = {{live_still_model(), false}, {empty_model(), true}};
    for (const auto& [model, offline] : cases) {
        app::AmbroApp application = offline_app().with_viewport_size(shot_width, shot_height).with_model(model);
        kesto_ui::launch::ShotFrame frame(shot_width, shot_height, kesto_ui::Theme::dark());
        // The frame is synced and laid out before the texts are read, so they are the ones
        // belonging to this model.
        frame.sync(application);
        ASSERT_TRUE(frame.layout(application).has_value());
        auto texts = screens::testing::texts_of(application);
        EXPECT_EQ(std::ranges::find(texts, "Offline") != texts.end(), offline) << model.fetch_status.status.text;
    }
}

TEST(LiveShots, AFailedVersionCheckEndsTheModeWithAnError)
{
    ShotFakes fakes;
    // The backend cannot be built when the version call exits with 1, so the mode ends before the
    // first still.
    fakes.ytdlp.version("", 1);
    test_support::TempDir dir;
    auto run = fakes.run({"--live-shots", dir.path().string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.starts_with("Error: \"yt-dlp backend: ")) << run.err;
}

TEST(LiveShots, TheThemeWordMustMatchExactly)
{
    // Themes are told apart here by their background colour alone.
    EXPECT_EQ(shots_theme("light").background, kesto_ui::Theme::light().background);
    EXPECT_EQ(shots_theme("high-contrast").background, kesto_ui::Theme::high_contrast().background);
    // The null pointer stands for a variable that is not set. It needs the cast because a plain
    // nullptr has another type and the list's type could not be deduced. The message prints
    // "unset" for it, since streaming a null string is undefined.
    for (const char* other : {"LIGHT", "dark", "", static_cast<const char*>(nullptr)})
        EXPECT_EQ(shots_theme(other).background, kesto_ui::Theme::dark().background) << (other ? other : "unset");
}

} // namespace
} // namespace ambro::probes
