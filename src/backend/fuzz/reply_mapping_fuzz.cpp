// Outside bytes through every reader of the backends: the yt-dlp tool's JSON and print lines, and
// the community services' replies.
#include "backend/enrichment/dearrow.hpp"
#include "backend/enrichment/sponsorblock.hpp"
#include "backend/lenient_json.hpp"
#include "backend/ytdlp/ytdlp_backend.hpp"
#include "backend/ytdlp/ytdlp_mapping.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ambro::backend;
    // The view covers exactly size bytes; the input has no terminating zero, so the length must
    // travel with it.
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const ambro::ServiceEndpoints endpoints;
    // A fixed clock, 20000 days after the epoch, makes a given input behave the same on every run,
    // which reproducing a finding depends on.
    const auto now = std::chrono::system_clock::time_point{} + std::chrono::hours(24 * 20000);

    static constexpr std::array<std::string_view, 11> fields{"id",          "title",       "channel",    "channel_id",
                                                             "uploader_id", "view_count",  "like_count", "duration",
                                                             "upload_date", "description", "is_live"};
    // The print-line readers run first because they take raw bytes; input that is not JSON would
    // otherwise return before reaching them.
    auto printed = ytdlp::print_batch_object(input, fields);
    (void)ytdlp::entry_to_video(printed, "Video", endpoints, now);
    (void)ytdlp::stream_source(printed);
    (void)ytdlp::published_text(input.substr(0, 16), now);

    auto tree = parse_json(input);
    if (!tree) return 0;
    auto videos = ytdlp::entries(*tree, "Channel", endpoints, now);
    auto channel = ytdlp::channel_record(*tree);
    // Runs before playlist_page, which takes the videos by move.
    ytdlp::adopt_channel(videos, channel);
    (void)ytdlp::playlist_page(*tree, "PL", std::move(videos));
    (void)enrichment::parse_skip_segments(*tree);
    (void)enrichment::parse_branding(*tree, "abc", endpoints);
    // libFuzzer expects 0 from an ordinary run, including the early return for input that does not
    // parse.
    return 0;
}
