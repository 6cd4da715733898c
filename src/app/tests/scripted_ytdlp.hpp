#pragma once

// yt-dlp as the backend calls it, for runs against loopback: the reply is picked by what the
// arguments ask for (search and trending listings, a channel listing, video details, the stream),
// all pointing at the given origin.

#include <filesystem>
#include <string>
#include <string_view>

namespace ambro::app::testing {

inline constexpr std::string_view scripted_first_id = "e2eVideo001";
inline constexpr std::string_view scripted_second_id = "e2eVideo002";
// The channel of every listed video; its listing holds one upload. Other channels fail, and so
// do videos whose id begins with "gone".
inline constexpr std::string_view scripted_channel_id = "UCe2eChannel000000000000";
inline constexpr std::string_view scripted_upload_id = "e2eUpload01";

// Writes the program "yt-dlp" and its replies into `dir`; answers the program's path. The
// stream is "{origin}/clip.mp4", thumbnails "{origin}/thumb.png".
std::filesystem::path write_scripted_ytdlp(const std::filesystem::path& dir, const std::string& origin);

// yt-dlp as a machine without network has it: it answers its version and fails every fetch the
// way a failed name lookup does.
struct OfflineYtDlp {
    std::filesystem::path program;
    // One line per fetch it was asked for: its arguments, space-separated.
    std::filesystem::path calls;
};
OfflineYtDlp write_offline_ytdlp(const std::filesystem::path& dir);

// A 320x180 clip of the given length made with gst-launch-1.0 (256 kbit/s, so a long one stays
// small); empty when it could not be made.
std::string make_test_clip(const std::filesystem::path& dir, int seconds = 5);

// A 1x1 PNG.
std::string tiny_png();

} // namespace ambro::app::testing
