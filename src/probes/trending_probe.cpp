/*
 * Asks the live backend for trending videos and, when that gives none, runs a popular search for
 * each seed topic and adds up what comes back. Listings go to io.out, while failed topics and the
 * note that nothing was found go to io.err. The result is 0 once either way has produced videos,
 * found_nothing_status when neither has, and an error when the backend cannot be built.
 */
#include "probes/trending_probe.hpp"

#include "probes/probe_backends.hpp"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <array>
#include <string_view>

namespace ambro::probes {
namespace {

constexpr std::array<std::string_view, 6> seed_topics{"news", "music", "gaming", "technology", "sports", "science"};
// Limits the printed lines only; the headline above them gives the full count.
constexpr std::size_t listed_videos = 15;

} // namespace

ProbeResult trending_probe(const ProbeSettings& settings, Streams io)
{
    fmt::print(io.err, "probe-trending: constructing the live skelda backend…\n");
    auto live = build_live(settings);
    if (!live) return std::unexpected(fmt::format("live backend construction failed: {}", live.error().text()));
    auto& backend = **live;

    fmt::print(io.out, "probe-trending: calling the dedicated trending endpoint (FEtrending)…\n");
    auto trending = backend.trending();
    // Null after an error and also for a reply of another kind, so the one condition below sends
    // every case without videos on to the searches.
    const auto* listed = trending ? std::get_if<api::feed::Videos>(&*trending) : nullptr;
    if (listed && !listed->videos.empty()) {
        fmt::print(io.out, "  REAL trending returned {} videos:\n", listed->videos.size());
        for (std::size_t i = 0; i < listed->videos.size() && i < listed_videos; ++i) {
            const Video& v = listed->videos[i];
            fmt::print(io.out, "  {:>2}. [{}] {}{}\n", i + 1, v.id, v.title,
                       v.channel_name.empty() ? std::string() : " — " + v.channel_name);
        }
        return 0;
    }
    if (!trending) {
        fmt::print(io.out, "  dedicated endpoint FAILED (as expected, it is retired): {}\n", trending.error().text());
    } else {
        fmt::print(io.out, "  dedicated endpoint returned EMPTY (no error, no videos).\n\n");
    }

    fmt::print(io.out, "\nprobe-trending: composing a REAL popular feed via view-count-sorted, last-week search…\n");
    std::size_t total = 0;
    for (std::string_view topic : seed_topics) {
        auto popular = backend.popular_search(topic);
        // A failed topic is reported and skipped, so total grows only from topics that returned
        // videos.
        if (!popular) {
            fmt::print(io.err, "  {:>10}: FAILED: {}\n", topic, popular.error().text());
            continue;
        }
        const auto* videos = std::get_if<api::feed::Videos>(&*popular);
        if (!videos || videos->videos.empty()) {
            fmt::print(io.out, "  {:>10}: empty\n", topic);
            continue;
        }
        total += videos->videos.size();
        const Video& top = videos->videos.front();
        fmt::print(io.out, "  {:>10}: {} popular videos; top: [{}] {} ({} views)\n", topic, videos->videos.size(),
                   top.id, top.title, top.views);
    }
    // Zero covers both failed and empty searches; the lines printed for each topic tell them
    // apart.
    if (total == 0) {
        fmt::print(io.err, "probe-trending: no popular results at all — network/parse failure.\n");
        return found_nothing_status;
    }
    fmt::print(io.out, "probe-trending: composed feed draws on {} real popular videos across {} topics.\n", total,
               seed_topics.size());
    return 0;
}

} // namespace ambro::probes
