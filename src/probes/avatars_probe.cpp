/*
 * Searches the same query through yt-dlp and skelda, then measures how many yt-dlp videos could
 * borrow a channel avatar found by skelda. The skelda results are folded into two maps, by channel
 * id and by normalised name, and the yt-dlp videos are looked up in both. Avatar URLs are then
 * fetched, first through an image store and later one by one through ImageCheck, next to a
 * thumbnail as control. A backend, search or HTTP client that fails ends the probe with an error,
 * while a failed channel page is only printed.
 */
#include "probes/avatars_probe.hpp"

#include "probes/image_check.hpp"
#include "probes/probe_backends.hpp"
#include "probes/short_url.hpp"

#include <base/quote.hpp>
#include <base/unicode.hpp>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <map>

namespace ambro::probes {
namespace {

// Limits the printed list only; the match counts further down still cover every yt-dlp video.
constexpr std::size_t listed_ytdlp_videos = 12;

using AvatarsByKey = std::map<std::string, std::string, std::less<>>;

std::string_view presence(std::string_view url) { return url.empty() ? "<EMPTY>" : "present"; }

// Both sides of the name comparison go through this, so " Blender " and "blender" meet under one
// key.
std::string normalised_name(std::string_view name) { return base::unicode::to_lower(base::unicode::trim(name)); }

struct SkeldaAvatars {
    AvatarsByKey by_channel_id;
    AvatarsByKey by_name;
    std::string video_item_avatar;
    std::string creator_row_avatar;

    // Fed with videos first and creator rows second. A later avatar replaces an earlier one under
    // the same key, so a creator row's picture wins over the one from a video item.
    void collect(std::string_view channel_id, std::string_view name, const std::string& avatar)
    {
        // Entries without a picture stay out, so a key found in a map means that an avatar is
        // available, and an empty URL can't overwrite a good one.
        if (avatar.empty()) return;
        by_channel_id.insert_or_assign(std::string(channel_id), avatar);
        by_name.insert_or_assign(normalised_name(name), avatar);
    }
};

// The channel id most of the videos name; the earliest in result order wins a tie.
std::optional<std::pair<const Video*, std::size_t>> dominant_channel(const std::vector<Video>& videos)
{
    // The keys are views into the videos' own strings, and the result points at one of the videos,
    // so the vector must outlive the use of both.
    std::map<std::string_view, std::size_t> counts;
    for (const Video& v : videos) {
        if (!v.channel_id.empty()) ++counts[v.channel_id];
    }
    std::optional<std::pair<const Video*, std::size_t>> best;
    for (const Video& v : videos) {
        if (v.channel_id.empty()) continue;
        std::size_t count = counts[v.channel_id];
        // Only a strictly larger count replaces the best. For ids A, B, B, A both counts are 2: A
        // is met first and B's 2 is not greater, so A stays. With no ids at all the result is
        // empty.
        if (!best || count > best->second) best = std::pair{&v, count};
    }
    return best;
}

void print_channel(std::string_view source, std::string_view id,
                   const std::expected<api::Feed, api::BackendError>& found, Streams io)
{
    if (!found) {
        fmt::print(io.out, "  {} channel FAILED: {}\n", source, found.error().text());
        return;
    }
    // A feed is a variant, so a successful answer can still hold something other than a channel
    // page.
    const auto* page = std::get_if<api::feed::Channel>(&*found);
    if (!page) {
        fmt::print(io.out, "  {} channel: unexpected variant\n", source);
        return;
    }
    const Channel& c = page->channel;
    fmt::print(io.out, "  {} channel({}) → id={} name={} subs={} avatar={}\n", source, id, c.id, c.name, c.subscribers,
               short_url(c.avatar_url));
}

} // namespace

ProbeResult avatars_probe(std::string_view query, const ProbeSettings& settings, Streams io)
{
    fmt::print(io.err, "probe-avatars: constructing yt-dlp + skelda backends…\n");
    auto ytdlp = build_ytdlp(settings);
    if (!ytdlp) return std::unexpected(std::move(ytdlp.error()));
    auto live = build_live(settings);
    if (!live) return std::unexpected(fmt::format("skelda: {}", live.error().text()));
    auto& skelda = **live;

    fmt::print(io.out, "\n== yt-dlp search {} ==\n", base::quoted(query));
    auto searched = ytdlp->search(query);
    if (!searched) return std::unexpected(searched.error().text());
    std::vector<Video> ytdlp_videos;
    // Any other kind of feed leaves the list empty; the probe then goes on with 0/0 matches and no
    // dominant channel.
    if (auto* listed = std::get_if<api::feed::Videos>(&*searched)) ytdlp_videos = std::move(listed->videos);
    for (std::size_t i = 0; i < ytdlp_videos.size() && i < listed_ytdlp_videos; ++i) {
        const Video& v = ytdlp_videos[i];
        fmt::print(io.out, "  [{}] chan_id={} name={} avatar={}\n", v.id, v.channel_id, v.channel_name,
                   presence(v.channel_avatar_url));
    }

    fmt::print(io.out, "\n== skelda search_items {} ==\n", base::quoted(query));
    auto items = skelda.search_items(query);
    if (!items) return std::unexpected(items.error().text());
    fmt::print(io.out, "  {} videos, {} playlists, {} creators\n", items->videos.size(), items->playlists.size(),
               items->channels.size());
    SkeldaAvatars avatars;
    for (const Video& v : items->videos) {
        fmt::print(io.out, "  vid [{}] chan_id={} name={} avatar={}\n", v.id, v.channel_id, v.channel_name,
                   short_url(v.channel_avatar_url));
        avatars.collect(v.channel_id, v.channel_name, v.channel_avatar_url);
        // Keeps the first avatar that isn't empty, as one sample of this source for the fetch
        // check at the end.
        if (avatars.video_item_avatar.empty()) avatars.video_item_avatar = v.channel_avatar_url;
    }
    for (const Channel& c : items->channels) {
        fmt::print(io.out, "  creator id={} name={} avatar={}\n", c.id, c.name, short_url(c.avatar_url));
        avatars.collect(c.id, c.name, c.avatar_url);
        if (avatars.creator_row_avatar.empty()) avatars.creator_row_avatar = c.avatar_url;
    }

    fmt::print(io.out, "\n== fetch-test skelda avatar URLs through the real ImageStore ==\n");
    auto store = networked_image_store(settings);
    // The first round asks for every URL and ignores the answers, so that the single wait below
    // covers them together. The second round asks again and reports what has arrived by then; a
    // picture still absent after the wait is printed as FAILED.
    for (const auto& [id, url] : avatars.by_channel_id) store.get(url);
    store.wait_idle(settings.avatar_store_wait);
    for (const auto& [id, url] : avatars.by_channel_id) {
        fmt::print(io.out, "  {} id={}\n     {}\n", store.get(url) ? "DECODED" : "FAILED ", id, short_url(url));
    }

    std::size_t by_id = 0;
    std::size_t by_name = 0;
    for (const Video& v : ytdlp_videos) {
        // contains() adds 0 or 1, so each video counts at most once per method. With 20 videos of
        // which 15 have a known id, the line reads 15/20.
        by_id += avatars.by_channel_id.contains(v.channel_id);
        by_name += avatars.by_name.contains(normalised_name(v.channel_name));
    }
    fmt::print(io.out, "\n== by-CHANNEL-ID fold match: {}/{} yt-dlp videos would get an avatar ==\n", by_id,
               ytdlp_videos.size());
    fmt::print(io.out, "== by-NORMALIZED-NAME fold match: {}/{} yt-dlp videos would get an avatar ==\n", by_name,
               ytdlp_videos.size());

    std::string ytdlp_channel_avatar;
    // The id comes from yt-dlp's results and is put to both backends, which shows whether skelda
    // accepts it and what avatar each one returns. The yt-dlp avatar is kept for the fetch check
    // and stays empty if this step fails or is skipped.
    if (auto dominant = dominant_channel(ytdlp_videos)) {
        const Video& named = *dominant->first;
        const std::string& id = named.channel_id;
        fmt::print(io.out, "\n== dominant yt-dlp channel: {} id={} ({} videos) ==\n", named.channel_name, id,
                   dominant->second);
        auto from_ytdlp = ytdlp->channel(id);
        print_channel("yt-dlp", id, from_ytdlp, io);
        if (from_ytdlp) {
            if (const auto* page = std::get_if<api::feed::Channel>(&*from_ytdlp)) {
                ytdlp_channel_avatar = page->channel.avatar_url;
            }
        }
        print_channel("skelda", id, skelda.channel(id), io);
    }

    fmt::print(io.out, "\n== fetch + decode avatar URLs (real transport + ImageStore decoder) ==\n");
    auto client = probe_http_client(settings);
    if (!client) return std::unexpected(fmt::format("http client: {}", client.error()));
    // Uses a new store rather than the one filled above, so these checks don't find pictures which
    // that store already holds.
    ImageCheck check(networked_image_store(settings), std::move(*client), settings.avatar_check_wait);
    check.check("skelda video-item avatar", avatars.video_item_avatar, io);
    check.check("skelda creator-row avatar", avatars.creator_row_avatar, io);
    check.check("yt-dlp channel-page avatar", ytdlp_channel_avatar, io);
    // The control is an ordinary video picture: if it fails along with the avatars, the cause is
    // more likely the transport or decoder than the avatar URLs.
    check.check("video thumbnail (control)", ytdlp_videos.empty() ? std::string() : ytdlp_videos.front().thumbnail_url,
                io);
    return 0;
}

} // namespace ambro::probes
