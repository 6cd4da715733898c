/*
 * Turns the JSON that yt-dlp prints into the library's video, channel, playlist and stream
 * records. A listing goes through entries, which keeps the usable elements and hands each one to
 * entry_to_video; channel_record reads the channel itself, adopt_channel copies that channel's
 * identity onto its uploads, and playlist_page takes over the finished videos. A missing field
 * does not fail a conversion: it falls back to another key, an empty text, zero or a default. The
 * current time is passed in by the caller rather than read from a clock here.
 */
#include "backend/ytdlp/ytdlp_mapping.hpp"

#include "backend/lenient_json.hpp"
#include "backend/reply_bounds.hpp"
#include "library/remote_text_bounds.hpp"

#include <kesto_ui/text/format.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ambro::backend::ytdlp {
namespace {

constexpr std::array<std::string_view, 12> month_names{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// On overflow the builtin returns true and the result is pinned to the largest value. A plain
// product would wrap, and a thumbnail with absurd dimensions could then score below a small one.
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t out = 0;
    if (__builtin_mul_overflow(a, b, &out)) return std::numeric_limits<std::uint64_t>::max();
    return out;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t out = 0;
    if (__builtin_add_overflow(a, b, &out)) return std::numeric_limits<std::uint64_t>::max();
    return out;
}

// The pointer refers into the given tree, so it is valid only while that tree lives unchanged. A
// missing key and a value that is not an array both give null.
const json::Tree::Array* array_member(const json::Tree& object, std::string_view key)
{
    const json::Tree* value = member(object, key);
    return value ? std::get_if<json::Tree::Array>(&value->value) : nullptr;
}

// The URL of the first thumbnail with this id, when it has one.
std::string thumbnail_by_id(const json::Tree::Array& thumbnails, std::string_view id)
{
    for (const json::Tree& thumbnail : thumbnails) {
        // The first match ends the search even when its URL is empty; the callers then fall back
        // to the widest fitting thumbnail.
        if (text(thumbnail, "id") == id) return text(thumbnail, "url");
    }
    return {};
}

// The widest thumbnail that passes `fits`; a later one wins equal widths.
template <class Fits>
std::string widest_thumbnail(const json::Tree::Array& thumbnails, Fits fits)
{
    std::string best;
    std::uint64_t best_width = 0;
    bool found = false;
    for (const json::Tree& thumbnail : thumbnails) {
        std::uint64_t width = integer(thumbnail, "width");
        std::uint64_t height = integer(thumbnail, "height");
        if (!fits(width, height)) continue;
        // The found flag lets the first fitting thumbnail in whatever its width; after that, equal
        // widths replace the earlier choice.
        if (!found || width >= best_width) {
            best = text(thumbnail, "url");
            best_width = width;
            found = true;
        }
    }
    return best;
}

} // namespace

std::string published_text(std::string_view upload_date, WallTime now)
{
    // The digit check must come before the fields are cut out: it guarantees that all three
    // substrings exist and that subtracting '0' gives 0 to 9.
    bool digits = upload_date.size() == 8 &&
                  std::all_of(upload_date.begin(), upload_date.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits) return std::string(upload_date);
    auto field = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (char c : upload_date.substr(at, length)) value = value * 10 + (c - '0');
        return value;
    };
    int year = field(0, 4);
    int month = field(4, 2);
    int day = field(6, 2);
    // This range check also protects the month_names lookup below, which uses month - 1 as its
    // index.
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::string(upload_date);

    using namespace std::chrono;
    // A day past the month's end counts on into the next month, as the calendar arithmetic does.
    sys_days date =
        sys_days{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} / 1} + days{day - 1};
    // Rounds down to whole days since 1970 in UTC, so the time of day does not affect the
    // difference between the dates.
    auto elapsed = floor<days>(now.time_since_epoch()).count();
    // A clock set before 1970 counts as day 0.
    std::int64_t today = std::max<std::int64_t>(elapsed, 0);
    // A date in the future makes this negative, which fails both tests below and so prints the
    // absolute date.
    std::int64_t ago = today - date.time_since_epoch().count();
    if (ago == 0) return "today";
    // The whole days go in as seconds: 3 days ago is passed as 259200.
    if (ago >= 1 && ago <= 364) return kesto_ui::format::relative(ago * 86400);
    return fmt::format("{} {}, {}", month_names[static_cast<std::size_t>(month - 1)], day, year);
}

std::uint32_t whole_seconds(double seconds)
{
    // Written as a negated comparison so that NaN, for which each ordering test is false, also
    // gives 0.
    if (!(seconds > 0.0)) return 0;
    // The limit has to be tested before the cast, because converting a double outside the target's
    // range is undefined behaviour.
    if (seconds >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(seconds);
}

std::uint8_t rounded_fps(double fps)
{
    // Rounding comes before the range tests: 29.97 gives 30, while 0.4 rounds to 0 and is lifted
    // to 1. The negated test below sends NaN to 1 as well.
    double rounded = std::round(fps);
    if (!(rounded >= 1.0)) return 1;
    if (rounded >= 255.0) return 255;
    return static_cast<std::uint8_t>(rounded);
}

std::string best_thumbnail_url(const json::Tree& entry)
{
    const auto* thumbnails = array_member(entry, "thumbnails");
    if (!thumbnails) return {};
    std::string best;
    std::uint64_t best_score = 0;
    for (const json::Tree& thumbnail : *thumbnails) {
        std::string url = text(thumbnail, "url");
        if (url.empty()) continue;
        // The area dominates and the preference mostly separates equal sizes: 1280 x 720 with
        // preference 5 scores 921605. Both steps saturate, so a huge size stays at the top instead
        // of wrapping round.
        std::uint64_t score = saturating_add(saturating_mul(integer(thumbnail, "width"), integer(thumbnail, "height")),
                                             integer(thumbnail, "preference"));
        // An empty best means that nothing was chosen yet, which works because entries without a
        // URL were skipped above. A lone thumbnail without dimensions, scoring 0, is therefore
        // still taken.
        if (best.empty() || score >= best_score) {
            best = std::move(url);
            best_score = score;
        }
    }
    return best;
}

std::string channel_avatar_url(const json::Tree& result)
{
    const auto* thumbnails = array_member(result, "thumbnails");
    if (!thumbnails) return {};
    std::string uncropped = thumbnail_by_id(*thumbnails, "avatar_uncropped");
    if (!uncropped.empty()) return uncropped;
    return widest_thumbnail(*thumbnails, [](std::uint64_t width, std::uint64_t height) {
        if (width == 0 || height == 0) return false;
        // The operands are ordered before subtracting because the unsigned difference would
        // otherwise wrap when the height is larger.
        std::uint64_t difference = width > height ? width - height : height - width;
        // The sides may differ by a quarter of the width: 900 x 700 passes, as 200 is within 225,
        // but 900 x 600 does not. The minimum of 1 keeps some tolerance for widths below 4, where
        // the division gives 0.
        return difference <= std::max<std::uint64_t>(width / 4, 1);
    });
}

std::string channel_banner_url(const json::Tree& result)
{
    const auto* thumbnails = array_member(result, "thumbnails");
    if (!thumbnails) return {};
    std::string uncropped = thumbnail_by_id(*thumbnails, "banner_uncropped");
    if (!uncropped.empty()) return uncropped;
    return widest_thumbnail(*thumbnails, [](std::uint64_t width, std::uint64_t height) {
        // The zero test comes first to keep the division meaningful. 1200 x 400 gives exactly 3.0
        // and passes; 1280 x 720 gives about 1.78 and does not.
        return height != 0 && static_cast<double>(width) / static_cast<double>(height) >= 3.0;
    });
}

Video entry_to_video(const json::Tree& entry, std::string_view label, const ServiceEndpoints& endpoints, WallTime now)
{
    Video video;
    video.id = text(entry, "id");
    video.title = first_text(entry, {"title", "fulltitle"});
    video.channel_id = first_text(entry, {"channel_id", "uploader_id"});
    video.channel_name = first_text(entry, {"channel", "uploader", "uploader_id"});
    // Without a channel id the video's own id serves as the seed, so such videos do not all share
    // an empty one.
    video.channel_seed = video.channel_id.empty() ? video.id : video.channel_id;
    video.views = integer(entry, "view_count");
    video.published = published_text(text(entry, "upload_date"), now);
    video.duration = whole_seconds(number(entry, "duration"));
    video.description = text(entry, "description");
    video.likes = integer(entry, "like_count");
    // No count printed ("NA") is no count of 0.
    video.likes_hidden = !non_negative_integer(entry, "like_count");
    video.seed = video.id;
    video.thumbnail_url = best_thumbnail_url(entry);
    // The fallback is built from the video id, so the id has to be set before this point.
    if (video.thumbnail_url.empty()) video.thumbnail_url = default_thumbnail_url(video.id, endpoints);
    video.category = std::string(label);
    video.live = boolean(entry, "is_live").value_or(false);
    // Runs after the last assignment so that it covers all the texts filled in above, the label
    // included.
    bound_texts(video);
    return video;
}

std::vector<Video> entries(const json::Tree& result, std::string_view label, const ServiceEndpoints& endpoints,
                           WallTime now)
{
    std::vector<Video> videos;
    const auto* list = array_member(result, "entries");
    if (!list) return videos;
    for (const json::Tree& entry : *list) {
        // The cap counts kept videos, not elements looked at, so skipped ones do not use it up.
        if (videos.size() == max_reply_entries) break;
        if (std::holds_alternative<std::nullptr_t>(entry.value) || text(entry, "id").empty()) continue;
        videos.push_back(entry_to_video(entry, label, endpoints, now));
    }
    return videos;
}

Channel channel_record(const json::Tree& result)
{
    Channel channel;
    channel.id = first_text(result, {"channel_id", "id"});
    channel.name = first_text(result, {"channel", "uploader", "title"});
    channel.handle = first_text(result, {"uploader_id", "channel_id"});
    // The id is already filled from either of two keys, so the handle stays empty only when the id
    // is empty too.
    if (channel.handle.empty()) channel.handle = channel.id;
    channel.subscribers = integer(result, "channel_follower_count");
    channel.verified = boolean(result, "channel_is_verified").value_or(false);
    channel.description = text(result, "description");
    channel.seed = channel.id;
    channel.avatar_url = channel_avatar_url(result);
    channel.banner_url = channel_banner_url(result);
    bound_texts(channel);
    return channel;
}

void adopt_channel(std::vector<Video>& uploads, const Channel& channel)
{
    for (Video& upload : uploads) {
        // A listing without a channel id leaves the ids that the uploads brought themselves.
        if (!channel.id.empty()) upload.channel_id = channel.id;
        if (upload.channel_name.empty() || upload.channel_name == "Unknown") upload.channel_name = channel.name;
        upload.channel_seed = channel.id;
    }
}

api::PlaylistPage playlist_page(const json::Tree& result, std::string_view requested_id, std::vector<Video> videos)
{
    Playlist playlist;
    playlist.id = text(result, "id");
    if (playlist.id.empty()) playlist.id = std::string(requested_id);
    playlist.title = first_text(result, {"title", "playlist_title"});
    playlist.channel_id = first_text(result, {"channel_id", "uploader_id"});
    playlist.channel_name = first_text(result, {"channel", "uploader"});
    // The playlist has no picture of its own here; it borrows that of its first video, and an
    // empty playlist has none.
    if (!videos.empty()) playlist.thumbnail_url = videos.front().thumbnail_url;
    playlist.seed = playlist.id;
    for (const Video& video : videos) playlist.video_ids.push_back(video.id);
    // When no count was printed, the number of videos at hand stands in. A printed count may be
    // larger than that number, so it must not be used to index video_ids.
    playlist.video_count = non_negative_integer(result, "playlist_count").value_or(videos.size());
    bound_texts(playlist);
    // The videos are moved only here, after their ids, first thumbnail and size have been read.
    return api::PlaylistPage{std::move(playlist), std::move(videos)};
}

api::StreamSource stream_source(const json::Tree& fields)
{
    api::StreamSource source;
    source.url = text(fields, "url");
    source.quality = text(fields, "format_note");
    if (source.quality.empty()) source.quality = text(fields, "resolution");
    source.format = fmt::format("{}; {}", text(fields, "ext"), text(fields, "vcodec"));
    source.width = static_cast<std::uint32_t>(integer(fields, "width"));
    source.height = static_cast<std::uint32_t>(integer(fields, "height"));
    std::string acodec = text(fields, "acodec");
    // The tool prints "none" for a format without an audio track, so both that word and a missing
    // codec mean silence.
    source.has_audio = !acodec.empty() && acodec != "none";
    source.fps = rounded_fps(number(fields, "fps"));
    return source;
}

} // namespace ambro::backend::ytdlp
