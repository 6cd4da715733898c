/*
 * Makes test clips by building a gst-launch pipeline as text, splitting it into arguments and
 * running it. A clip already in the folder is returned without running anything, and a failed run
 * comes back as text with the tool's output.
 */
#include "clips.hpp"

#include <fmt/format.h>
#include <kesto_spawn/run.hpp>

#include <algorithm>
#include <sstream>
#include <vector>

namespace kesto_player::test_clips {

std::expected<std::filesystem::path, std::string> make_clip(const std::filesystem::path& folder, const ClipSpec& spec)
{
    // The name is the cache key and carries every field of the spec; a field left out would let
    // clips that differ share one file.
    auto path = folder / fmt::format("clip420-{}x{}-{}per{}s-{}s{}{}+{}.mp4", spec.width, spec.height, spec.fps,
                                     spec.frame_seconds, spec.seconds, spec.audio ? "" : "-mute",
                                     spec.video ? "" : "-novideo", spec.extra_audio_seconds);
    if (std::filesystem::exists(path)) return path;
    std::string pipeline = fmt::format("mp4mux faststart=true name=mux ! filesink location={}", path.string());
    if (spec.video) {
        // At 20 fps for 3 seconds this asks for 60 pictures. One picture every 2 seconds would
        // make the key frame interval 1 / 2 = 0, so it is held at 1 or more.
        pipeline += fmt::format(
            " videotestsrc num-buffers={} pattern=ball ! video/x-raw,format=I420,width={},height={},framerate={}/{} ! "
            "x264enc speed-preset=veryfast key-int-max={} ! queue ! mux.",
            spec.fps * spec.seconds / spec.frame_seconds, spec.width, spec.height, spec.fps, spec.frame_seconds,
            std::max(1, spec.fps / spec.frame_seconds));
    }
    if (spec.audio) {
        // Counts buffers of 1024 samples, rounded up past the length: 3 * 44100 / 1024 + 1 = 130.
        pipeline += fmt::format(" audiotestsrc num-buffers={} ! audio/x-raw,rate=44100 ! avenc_aac ! queue ! mux.",
                                (spec.seconds + spec.extra_audio_seconds) * 44100 / 1024 + 1);
    }
    std::vector<std::string> args{"-q", "-e"};
    std::istringstream words(pipeline);
    for (std::string word; words >> word;) args.push_back(word);
    auto run = kesto_spawn::run("gst-launch-1.0", args, {1 << 20, std::chrono::minutes(5)});
    if (!run) return std::unexpected(run.error().text());
    if (!run->status.success() || !std::filesystem::exists(path)) {
        return std::unexpected("gst-launch-1.0 failed: " + run->stderr_bytes + run->stdout_bytes);
    }
    return path;
}

} // namespace kesto_player::test_clips
