/*
 * Runs a search against the live backend, prints the first results, then uses the first video's
 * ids to ask for its details, related videos and channel, and finally asks for trending. The
 * search decides the exit status: its failure or an empty list gives found_nothing_status, while
 * the follow-up queries report their own failures and change nothing. A backend that cannot be
 * built is returned as an error instead of a status.
 */
#include "probes/live_probe.hpp"

#include "library/debug_text.hpp"
#include "probes/probe_backends.hpp"

#include <base/quote.hpp>

#include <fmt/format.h>
#include <fmt/ostream.h>

namespace ambro::probes {
namespace {

constexpr std::size_t listed_results = 15;

std::string first_title(const std::vector<Video>& videos)
{
    return base::quoted(videos.empty() ? std::string_view("<none>") : std::string_view(videos.front().title));
}

std::string debug_feed(const api::Feed& feed)
{
    auto list = [](const std::vector<Video>& videos) {
        std::string out = "[";
        // The separator goes before each item but the first, so two videos give "[a, b]" and an
        // empty list gives "[]".
        for (std::size_t i = 0; i < videos.size(); ++i) out += (i ? ", " : "") + debug_text(videos[i]);
        return out + "]";
    };
    if (const auto* videos = std::get_if<api::feed::Videos>(&feed)) {
        return DebugRecord("Videos").raw("videos", list(videos->videos)).finish();
    }
    if (const auto* video = std::get_if<api::feed::Video>(&feed)) {
        return DebugRecord("Video").raw("video", debug_text(video->video)).finish();
    }
    // Reached when the feed is neither of the kinds tested above. std::get throws on a mismatch,
    // so a new alternative in api::Feed needs its own branch before this line.
    const auto& channel = std::get<api::feed::Channel>(feed);
    return DebugRecord("Channel")
        .raw("channel", debug_text(channel.channel))
        .raw("uploads", list(channel.uploads))
        .finish();
}

// Asks four independent questions about the first result. A failed one is written to io.err and
// the next still runs, and a reply of another feed kind adds no line. Each reply lives in its if
// statement, which keeps the pointer taken from it valid through the else branch.
void report_details(backend::live::LiveBackend& backend, const Video& first, Streams io)
{
    fmt::print(io.out, "\nprobe: video_details [{}] …\n", first.id);
    if (auto details = backend.video(first.id); !details) {
        fmt::print(io.err, "  video_details failed: {}\n", details.error().text());
    } else if (const auto* d = std::get_if<api::feed::Video>(&*details)) {
        const Video& v = d->video;
        fmt::print(io.out, "  title={} channel={} views={} likes={} desc_len={}\n", v.title, v.channel_name, v.views,
                   v.likes, v.description.size());
    }

    fmt::print(io.out, "probe: related [{}] …\n", first.id);
    if (auto related = backend.related(first.id); !related) {
        fmt::print(io.err, "  related failed: {}\n", related.error().text());
    } else if (const auto* r = std::get_if<api::feed::Videos>(&*related)) {
        fmt::print(io.out, "  {} recommendations; first: {}\n", r->videos.size(), first_title(r->videos));
    }

    fmt::print(io.out, "probe: channel_videos [{}] …\n", first.channel_id);
    if (auto channel = backend.channel(first.channel_id); !channel) {
        fmt::print(io.err, "  channel_videos failed: {}\n", channel.error().text());
    } else if (const auto* page = std::get_if<api::feed::Channel>(&*channel)) {
        fmt::print(io.out, "  {} ({} subs, verified={}); {} uploads; first: {}\n", page->channel.name,
                   page->channel.subscribers, page->channel.verified, page->uploads.size(), first_title(page->uploads));
    }

    fmt::print(io.out, "probe: trending …\n");
    if (auto trending = backend.trending(); !trending) {
        fmt::print(io.err, "  trending failed: {}\n", trending.error().text());
    } else if (const auto* t = std::get_if<api::feed::Videos>(&*trending)) {
        fmt::print(io.out, "  {} videos; first: {}\n", t->videos.size(), first_title(t->videos));
    }
}

} // namespace

ProbeResult live_probe(std::string_view query, const ProbeSettings& settings, Streams io)
{
    fmt::print(io.err, "probe: constructing the live skelda backend…\n");
    auto live = build_live(settings);
    // Without a backend there is nothing to probe, so this ends as an error, which exit_status
    // turns into 1, not as a status of 2.
    if (!live) return std::unexpected(fmt::format("live backend construction failed: {}", live.error().text()));
    auto& backend = **live;
    fmt::print(io.out, "probe: backend = {}\n", backend.name());
    fmt::print(io.out, "probe: searching YouTube for {} …\n", base::quoted(query));

    auto found = backend.search(query);
    if (!found) {
        fmt::print(io.err, "probe: LIVE SEARCH FAILED (network/parse): {}\n", found.error().text());
        return found_nothing_status;
    }
    const auto* results = std::get_if<api::feed::Videos>(&*found);
    if (!results) {
        // A reply that is no video list is printed in full for inspection and still ends with
        // status 0.
        fmt::print(io.out, "probe: unexpected result variant: {}\n", debug_feed(*found));
        return 0;
    }
    const auto& videos = results->videos;
    fmt::print(io.out, "probe: {} REAL results from YouTube:\n", videos.size());
    // The heading gives the full count, but at most 15 rows follow: 40 results print rows 1 to 15,
    // and 3 results print 3.
    for (std::size_t i = 0; i < videos.size() && i < listed_results; ++i) {
        const Video& v = videos[i];
        fmt::print(io.out, "  {:>2}. [{}] {}  — {} ({} views)\n", i + 1, v.id, v.title, v.channel_name, v.views);
    }
    // This return also guards the front() call below, which needs at least one video.
    if (videos.empty()) {
        fmt::print(io.err, "probe: EMPTY result set — network reached YouTube but no videos parsed.\n");
        return found_nothing_status;
    }
    report_details(backend, videos.front(), io);
    return 0;
}

} // namespace ambro::probes
