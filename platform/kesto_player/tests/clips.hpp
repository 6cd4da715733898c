#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace kesto_player::test_clips {

struct ClipSpec {
    int width = 320;
    int height = 240;
    int fps = 20;
    int seconds = 3;
    bool audio = true;
    // Without pictures: a stream that plays and ends but never gives a frame.
    bool video = true;
    // `fps` frames every `frame_seconds`: pictures held for seconds, as a slideshow has.
    int frame_seconds = 1;
    // Sound that goes on after the last picture, as it often does in real files.
    int extra_audio_seconds = 0;
};

// Writes an mp4 (index at the front, so it streams) made by gst-launch from test sources: H.264
// in 8-bit 4:2:0, as streams carry it.
std::expected<std::filesystem::path, std::string> make_clip(const std::filesystem::path& folder, const ClipSpec& spec);

} // namespace kesto_player::test_clips
