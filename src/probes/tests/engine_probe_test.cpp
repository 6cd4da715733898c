/*
 * Runs the program's engine-probe flags against a fake yt-dlp and a loopback web server, then
 * checks the exit status and the text of both output streams. A test first registers its replies
 * and routes, then calls run, which goes through the whole mode and returns the captured text.
 * Fixed lines are compared word for word, while lines that depend on timing are reduced to their
 * shape or checked against a set of known forms. The tests expect status 0 for pictures played, 3
 * for a stream that gave none, and 1 for a failure before playback.
 */
#include "probe_fakes.hpp"

#include "probes/developer_flags.hpp"

#include <clips.hpp>
#include <test_support/files.hpp>
#include <test_support/temp_dir.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

namespace ambro::probes {
namespace {

using loopback::Reply;
using testing::lines_of;
using testing::print_line;
using testing::ProbeFakes;
using testing::shape;

// Generated once per binary; the folder is removed at exit.
const std::string& clip(bool video)
{
    static test_support::TempDir dir;
    static std::map<bool, std::string> clips;
    // The first request for a kind inserts an empty string, so empty means not generated yet. A
    // failed generation leaves it empty, and the next call tries again.
    auto& bytes = clips[video];
    if (bytes.empty()) {
        kesto_player::test_clips::ClipSpec spec;
        spec.seconds = 2;
        spec.video = video;
        auto made = kesto_player::test_clips::make_clip(dir.path(), spec);
        // ADD_FAILURE is used because the ASSERT macros return without a value, which this
        // function cannot do. The caller goes on with empty bytes.
        if (!made) ADD_FAILURE() << "could not generate the test clip: " << made.error();
        if (made) bytes = test_support::read_file(*made);
    }
    return bytes;
}

// yt-dlp resolves the video to this loopback URL.
void resolve_to(ProbeFakes& fakes, const std::string& url)
{
    // The fields are JSON literals, so text carries its own quotes and numbers do not. The URL
    // goes in unescaped and must hold no quote or backslash.
    fakes.ytdlp.reply_when("%(url)j", print_line({"\"" + url + "\"", "320", "240", "20", R"("240p")", R"("320x240")",
                                                  R"("mp4")", R"("avc1")", R"("mp4a")"}));
}

// Parsing stops at the first character that is not a digit: "3: 320x240" gives 3. Text that does
// not start with a number throws.
std::uint64_t leading_number(std::string_view text) { return std::stoull(std::string(text)); }

// The watch loop's lines in between vary with timing; each must be one of the known forms, and
// the frame lines count up from 1.
void expect_progress_lines(const std::vector<std::string>& lines, std::size_t frame_lines)
{
    const std::set<std::string> buffering{"probe-engine: buffering 0%", "probe-engine: buffering 25%",
                                          "probe-engine: buffering 50%", "probe-engine: buffering 75%",
                                          "probe-engine: buffering 100%"};
    std::size_t frames = 0;
    for (const std::string& line : lines) {
        if (line.starts_with("  frame ")) {
            // ASSERT leaves just this helper; the calling test carries on with its later checks.
            auto checksum = line.find(" checksum=0x");
            ASSERT_NE(checksum, std::string::npos) << line;
            EXPECT_EQ(shape(line.substr(0, checksum)), "  frame #: #x# pts=#ms") << line;
            // The marker " checksum=0x" is 12 characters long, so what follows must be exactly 16
            // lowercase hex digits, leading zeros included.
            std::string hex = line.substr(checksum + 12);
            EXPECT_EQ(hex.size(), 16u) << line;
            EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos) << line;
            // "  frame " takes 8 characters, so the text from there starts with the frame number.
            // The counter goes up as part of the comparison, which makes a gap or a repeat fail.
            EXPECT_EQ(leading_number(line.substr(8)), ++frames) << line;
            EXPECT_TRUE(line.substr(8).find(": 320x240 ") != std::string::npos) << line;
            continue;
        }
        EXPECT_TRUE(buffering.contains(line) || shape(line) == "probe-engine: duration known = # ms") << line;
    }
    EXPECT_EQ(frames, frame_lines);
}

TEST(EngineProbe, PlaysTheResolvedStreamAndCountsDistinctPictures)
{
    ProbeFakes fakes;
    fakes.server.route("/clip.mp4", Reply{200, "", {{"Content-Type", "video/mp4"}}, clip(true), {}});
    resolve_to(fakes, fakes.server.url("/clip.mp4?sig=secret"));
    auto run = fakes.run({"--probe-engine"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    auto lines = lines_of(run.out);
    // Two opening lines, three frame lines and two closing lines make 7. The check must stop the
    // test here, because the iterator arithmetic below needs that many.
    ASSERT_GE(lines.size(), 7u) << run.out;
    // The stream URL was given with a query, and the printed one must come without it.
    EXPECT_EQ(lines[0], "probe-engine: resolved 240p; url(host)=" + fakes.server.url("/clip.mp4"));
    EXPECT_EQ(lines[1], "probe-engine: engine real_decode=true (decode compiled=true)");
    // Exactly three frame lines are expected, although the summary may count more pictures than
    // that.
    expect_progress_lines({lines.begin() + 2, lines.end() - 2}, 3);
    const std::string& summary = lines[lines.size() - 2];
    EXPECT_EQ(shape(summary), "probe-engine: # DISTINCT frames; final pos=#ms dur=Some(#)ms buffering=#%") << summary;
    // The count varies between runs, so it is read from the summary and the last line must repeat
    // the same number.
    std::string distinct = std::to_string(leading_number(summary.substr(std::string_view("probe-engine: ").size())));
    EXPECT_GE(std::stoi(distinct), 3);
    EXPECT_EQ(lines.back(),
              "probe-engine: REAL playback through the media engine — " + distinct + " distinct pictures.");
    EXPECT_EQ(run.err, "probe-engine: constructing the yt-dlp backend…\n");
    // No video id was on the command line, so yt-dlp must have been asked for the default one.
    EXPECT_THAT(fakes.ytdlp.calls().back(), ::testing::Contains(std::string(fakes.settings.endpoints.web_origin) +
                                                                "/watch?v=" + std::string(default_video_id)));
}

TEST(EngineProbe, AStreamWithoutPicturesEndsWithStatusThreeUnerrored)
{
    ProbeFakes fakes;
    fakes.server.route("/sound.mp4", Reply{200, "", {{"Content-Type", "video/mp4"}}, clip(false), {}});
    resolve_to(fakes, fakes.server.url("/sound.mp4"));
    auto run = fakes.run({"--probe-engine", "vid00000001"});
    EXPECT_EQ(run.status, 3) << run.out << run.err;
    auto lines = lines_of(run.out);
    ASSERT_GE(lines.size(), 3u) << run.out;
    // There is no closing success line on standard output here, so just the summary is cut off the
    // end.
    expect_progress_lines({lines.begin() + 2, lines.end() - 1}, 0);
    EXPECT_TRUE(lines.back().starts_with("probe-engine: 0 DISTINCT frames; "));
    // The duration may still be unknown when the probe ends; both forms are accepted, and "ms"
    // follows "None" too.
    EXPECT_THAT(shape(lines.back()),
                ::testing::AnyOf("probe-engine: # DISTINCT frames; final pos=#ms dur=Some(#)ms buffering=#%",
                                 "probe-engine: # DISTINCT frames; final pos=#ms dur=Nonems buffering=#%"))
        << lines.back();
    EXPECT_EQ(run.err,
              "probe-engine: constructing the yt-dlp backend…\n"
              "probe-engine: the media engine produced NO frame (errored=false) — reported honestly, not faked.\n");
}

TEST(EngineProbe, InvidiousStandsInAndAnUnplayableStreamIsAnEngineError)
{
    ProbeFakes fakes;
    fakes.ytdlp.reply_when("%(url)j", "", "ERROR: no formats\n", 1);
    // The stream is served with status 200 and a video type, but its body is 4096 letters, so
    // resolving works and the engine is what fails.
    fakes.server.route("/inv/latest_version",
                       Reply{200, "", {{"Content-Type", "video/mp4"}}, std::string(4096, 'x'), {}});
    // The fakes start with no instance, so this test has to add one for the fallback to have
    // somewhere to go.
    fakes.settings.endpoints.invidious_instances = {fakes.server.url("/inv")};
    auto run = fakes.run({"--probe-stream=vid00000001"});
    EXPECT_EQ(run.status, 3) << run.out << run.err;
    auto lines = lines_of(run.out);
    ASSERT_GE(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[0], "probe-engine: resolved 720p; url(host)=" + fakes.server.url("/inv/latest_version"));
    auto err = lines_of(run.err);
    // The construction line, the engine error and the closing verdict make three; other lines may
    // stand between the last two.
    ASSERT_GE(err.size(), 3u) << run.err;
    EXPECT_THAT(err[1], ::testing::StartsWith("probe-engine: ENGINE ERROR: "));
    EXPECT_EQ(err.back(),
              "probe-engine: the media engine produced NO frame (errored=true) — reported honestly, not faked.");
}

TEST(EngineProbe, ConstructionAndResolutionFailuresAreErrors)
{
    {
        ProbeFakes fakes;
        // yt-dlp passes its version check here, so the backend is built and the error comes from
        // resolving the video.
        fakes.ytdlp.reply_when("%(url)j", R"("")"
                                          "\n");
        auto run = fakes.run({"--probe-play", "abcdefghijk"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "probe-engine: constructing the yt-dlp backend…\n"
                           "Error: \"no directly-playable stream resolved\"\n");
        EXPECT_EQ(fakes.ytdlp.calls().back().back(), fakes.settings.endpoints.web_origin + "/watch?v=abcdefghijk");
    }
    {
        ProbeFakes fakes;
        // A version call that exits with 1 stops the probe while the backend is being built,
        // before any video is looked up.
        fakes.ytdlp.version("", 1);
        auto run = fakes.run({"--probe-gst"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "probe-engine: constructing the yt-dlp backend…\n"
                           "Error: \"yt-dlp backend: yt-dlp --version failed\"\n");
    }
}

} // namespace
} // namespace ambro::probes
