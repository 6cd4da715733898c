/*
 * Builds on disk what a test needs to run the application without the real yt-dlp: shell scripts
 * in its place, and clip and image bytes. The scripted program computes almost nothing, printing
 * reply files that are written beside it and found through its own path, so program and replies
 * must stay in one directory. The offline program shares the file name "yt-dlp", so the two need
 * separate directories.
 */
#include "scripted_ytdlp.hpp"

#include "kesto_spawn/run.hpp"
#include "test_support/files.hpp"

#include <fmt/format.h>

#include <sys/stat.h>

#include <chrono>

namespace ambro::app::testing {
namespace {

std::string entry_json(std::string_view id, const std::string& thumbnail)
{
    // Doubled braces are fmt's escape for literal ones. The id and thumbnail go in without JSON
    // escaping, so neither may hold a quote or a backslash.
    return fmt::format(
        R"({{"id":"{0}","title":"Video {0}","channel":"E2E Channel","channel_id":"UCe2eChannel000000000000",)"
        R"("duration":5,"view_count":1000,"thumbnails":[{{"url":"{1}","width":320,"height":180}}]}})",
        id, thumbnail);
}

} // namespace

std::filesystem::path write_scripted_ytdlp(const std::filesystem::path& dir, const std::string& origin)
{
    std::string thumbnail = origin + "/thumb.png";
    test_support::write_file(dir / "listing.json",
                             fmt::format(R"({{"entries":[{},{}]}})", entry_json(scripted_first_id, thumbnail),
                                         entry_json(scripted_second_id, thumbnail)));
    // A channel listing as the tool prints it, uploads carrying no channel of their own.
    test_support::write_file(
        dir / "channel.json",
        fmt::format(R"({{"_type":"playlist","id":"{0}","title":"E2E Channel - Videos","channel":"E2E Channel",)"
                    R"("channel_id":"{0}","uploader_id":"@e2e","channel_follower_count":1200,)"
                    R"("thumbnails":[{{"id":"avatar_uncropped","url":"{1}"}}],)"
                    R"("entries":[{{"_type":"url","id":"{2}","title":"Upload one","duration":30,"view_count":10}}]}})",
                    scripted_channel_id, thumbnail, scripted_upload_id));
    test_support::write_file(
        dir / "stream.tsv",
        fmt::format("\"{}/clip.mp4\"\t320\t180\t30\t\"360p\"\t\"320x180\"\t\"mp4\"\t\"avc1\"\t\"none\"\n", origin));
    // The first matching pattern wins, so order matters: a call with both -f and --print gets the
    // stream row, and the "gone" case must precede the general --print one. The loop leaves the
    // final argument in `last`, and `${last##*v=}` cuts through its last "v=", turning
    // "watch?v=e2eVideo001" into "e2eVideo001".
    std::string script = R"(#!/bin/sh
dir=$(dirname "$0")
for last; do :; done
case "$*" in
  --version) echo 2025.01.01 ;;
  */results?search_query=*|*/feed/trending*) cat "$dir/listing.json" ;;
  */channel/UCe2eChannel000000000000/videos) cat "$dir/channel.json" ;;
  *" -f "*) cat "$dir/stream.tsv" ;;
  *--print*v=gone*) echo "ERROR: [youtube] ${last##*v=}: Video unavailable" >&2; exit 1 ;;
  *--print*) id=${last##*v=}
    printf '"%s"\t"Video %s"\t"E2E Channel"\t"UCe2eChannel000000000000"\t"@e2e"\t1000\t10\t5\t"20240101"\t"A test video"\tfalse\n' "$id" "$id" ;;
  *) exit 1 ;;
esac
)";
    auto program = dir / "yt-dlp";
    test_support::write_file(program, script);
    ::chmod(program.c_str(), 0755);
    return program;
}

OfflineYtDlp write_offline_ytdlp(const std::filesystem::path& dir)
{
    OfflineYtDlp tool{dir / "yt-dlp", dir / "calls.log"};
    // The version check exits before the log line, so version queries are not counted as fetches.
    // The log is created by the first fetch, and its name here must match `calls` above.
    test_support::write_file(tool.program, R"(#!/bin/sh
if [ "$*" = --version ]; then echo 2025.01.01; exit 0; fi
printf '%s\n' "$*" >> "$(dirname "$0")/calls.log"
echo "ERROR: Unable to download webpage: <urlopen error [Errno -3] Temporary failure in name resolution>" >&2
exit 1
)");
    ::chmod(tool.program.c_str(), 0755);
    return tool;
}

std::string make_test_clip(const std::filesystem::path& dir, int seconds)
{
    auto path = dir / "clip.mp4";
    // The frame count is what ends the pipeline: at 30 frames a second, 5 seconds make 150
    // buffers, after which end-of-stream lets mp4mux finish the file.
    auto made = kesto_spawn::run("gst-launch-1.0",
                                 {"-q", "videotestsrc", fmt::format("num-buffers={}", 30 * seconds), "!",
                                  "video/x-raw,width=320,height=180,framerate=30/1", "!", "x264enc", "bitrate=256", "!",
                                  "mp4mux", "!", "filesink", "location=" + path.string()},
                                 {1 << 20, std::chrono::seconds(60)});
    if (!made || !made->status.success() || !std::filesystem::exists(path)) return {};
    return test_support::read_file(path);
}

std::string tiny_png()
{
    constexpr unsigned char png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                                     0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
                                     0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x08,
                                     0xD7, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x18, 0xDD, 0x8D,
                                     0xB0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // The explicit size is needed because the data holds zero bytes: built from the pointer alone,
    // the string would end after the first eight.
    return std::string(reinterpret_cast<const char*>(png), sizeof png);
}

} // namespace ambro::app::testing
