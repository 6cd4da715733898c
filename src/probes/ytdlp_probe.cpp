/*
 * Takes the yt-dlp backend through a search, the details of the first result and that result's
 * channel, printing what each step returned. The steps are chained: the first result's id selects
 * the video and its channel_id the channel. A failed step ends the probe with its error text,
 * after whatever was printed before it, and an empty search ends it with found_nothing_status.
 */
#include "probes/ytdlp_probe.hpp"

#include "probes/probe_backends.hpp"
#include "probes/short_url.hpp"

#include <base/quote.hpp>

#include <fmt/format.h>
#include <fmt/ostream.h>

namespace ambro::probes {
namespace {

constexpr std::size_t listed_results = 10;
constexpr std::size_t listed_uploads = 3;

} // namespace

ProbeResult ytdlp_probe(std::string_view query, const ProbeSettings& settings, Streams io)
{
    fmt::print(io.err, "probe-ytdlp: constructing the yt-dlp backend…\n");
    auto ytdlp = build_ytdlp(settings);
    // This error is passed on as it is, while the errors of the backend's calls below are first
    // turned into text.
    if (!ytdlp) return std::unexpected(std::move(ytdlp.error()));
    fmt::print(io.out, "probe-ytdlp: backend = {}\n", ytdlp->name());
    fmt::print(io.out, "probe-ytdlp: searching YouTube for {} …\n", base::quoted(query));

    auto found = ytdlp->search(query);
    if (!found) return std::unexpected(found.error().text());
    const auto* results = std::get_if<api::feed::Videos>(&*found);
    if (!results) {
        fmt::print(io.out, "probe-ytdlp: unexpected result variant\n");
        return 0;
    }
    const auto& videos = results->videos;
    fmt::print(io.out, "  {} REAL results from YouTube:\n", videos.size());
    for (std::size_t i = 0; i < videos.size() && i < listed_results; ++i) {
        const Video& v = videos[i];
        fmt::print(io.out, "  {:>2}. [{}] {} — {} ({} views)\n", i + 1, v.id, v.title, v.channel_name, v.views);
        fmt::print(io.out, "        thumb={}\n", short_url(v.thumbnail_url));
    }
    // Has to come before videos.front(), which is undefined on an empty list. The headline has by
    // then been printed with a count of 0.
    if (videos.empty()) {
        fmt::print(io.err, "probe-ytdlp: EMPTY result set — reached yt-dlp but nothing parsed.\n");
        return found_nothing_status;
    }

    // Refers into found, which therefore has to stay alive and unchanged until the channel step is
    // done.
    const Video& first = videos.front();
    fmt::print(io.out, "\nprobe-ytdlp: video_details [{}] …\n", first.id);
    auto details = ytdlp->video(first.id);
    if (!details) return std::unexpected(details.error().text());
    if (const auto* d = std::get_if<api::feed::Video>(&*details)) {
        const Video& v = d->video;
        fmt::print(io.out, "  title={} channel={} views={} likes={} desc_len={}\n", v.title, v.channel_name, v.views,
                   v.likes, v.description.size());
        fmt::print(io.out, "  thumb={}\n", short_url(v.thumbnail_url));
    }

    // The channel id comes from the search result and not from the details, so this step does not
    // depend on what the details held.
    fmt::print(io.out, "\nprobe-ytdlp: channel [{}] …\n", first.channel_id);
    auto channel = ytdlp->channel(first.channel_id);
    if (!channel) return std::unexpected(channel.error().text());
    if (const auto* page = std::get_if<api::feed::Channel>(&*channel)) {
        const Channel& c = page->channel;
        fmt::print(io.out, "  {} ({} subscribers, verified={}); {} uploads\n", c.name, c.subscribers, c.verified,
                   page->uploads.size());
        fmt::print(io.out, "  avatar_url = {}\n", short_url(c.avatar_url));
        fmt::print(io.out, "  banner_url = {}\n", short_url(c.banner_url));
        if (c.avatar_url.empty() || c.banner_url.empty()) {
            fmt::print(io.err, "probe-ytdlp: WARNING — channel avatar/banner url missing.\n");
        }
        for (std::size_t i = 0; i < page->uploads.size() && i < listed_uploads; ++i) {
            const Video& upload = page->uploads[i];
            fmt::print(io.out, "    upload [{}] {} — thumb={}\n", upload.id, upload.title,
                       short_url(upload.thumbnail_url));
        }
    }
    return 0;
}

} // namespace ambro::probes
