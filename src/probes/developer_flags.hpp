#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace ambro::probes {

// The video the engine probe plays, and the query of the yt-dlp and avatar probes: one public
// open movie. The live probe and the still images search for the programming topic.
inline constexpr std::string_view default_video_id = "aqz-KE-bpKQ";
inline constexpr std::string_view default_movie_query = "big buck bunny";
inline constexpr std::string_view default_search_query = "rust programming";
inline constexpr std::uint64_t default_scroll_frames = 90;
inline constexpr std::uint64_t default_scroll_cards = 80;

namespace mode {
struct ProbeTrending {
    friend bool operator==(const ProbeTrending&, const ProbeTrending&) = default;
};
// "--probe-engine" and its aliases "--probe-play", "--probe-stream", "--probe-gst".
struct ProbeEngine {
    std::string video_id;
    friend bool operator==(const ProbeEngine&, const ProbeEngine&) = default;
};
struct LiveShots {
    std::string folder;
    std::string query;
    friend bool operator==(const LiveShots&, const LiveShots&) = default;
};
struct ProbeYtdlp {
    std::string query;
    friend bool operator==(const ProbeYtdlp&, const ProbeYtdlp&) = default;
};
struct ProbeAvatars {
    std::string query;
    friend bool operator==(const ProbeAvatars&, const ProbeAvatars&) = default;
};
// "--probe": the live backend.
struct ProbeLive {
    std::string query;
    friend bool operator==(const ProbeLive&, const ProbeLive&) = default;
};
struct BenchScroll {
    std::uint64_t frames = default_scroll_frames;
    bool watch = false;
    bool loaded = false;
    // Home's cards with their pictures loaded instead of the placeholder art.
    bool thumbnails = false;
    // The page in the real window instead of the passes, for a driver outside to scroll.
    bool window = false;
    // How many cards the page holds ("--cards N"), and whether it is the Subscriptions feed instead of Home.
    std::uint64_t cards = default_scroll_cards;
    bool subscriptions = false;
    friend bool operator==(const BenchScroll&, const BenchScroll&) = default;
};
} // namespace mode

using DeveloperMode = std::variant<mode::ProbeTrending, mode::ProbeEngine, mode::LiveShots, mode::ProbeYtdlp,
                                   mode::ProbeAvatars, mode::ProbeLive, mode::BenchScroll>;

// The value of a flag given as "flag value" or "flag=value", the first such argument counting:
// nothing when the flag is absent; the empty text when it has no value (the next argument is
// missing or begins with "--"). Callers put their default in place of an empty value.
std::optional<std::string> flag_value(std::span<const std::string> args, std::string_view flag);

// The first developer mode the command line asks for, flags tested in their fixed order; nothing
// when the window should open.
std::optional<DeveloperMode> select_mode(std::span<const std::string> args);

} // namespace ambro::probes
