// Decoding a large generated search reply into the `Search` record, next to a bare simdjson
// parse of the same bytes.

#include "skelda/response/search.hpp"

#include "simdjson_baseline.hpp"

#include "served_replies/search.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <map>
#include <string>
#include <variant>

namespace {

// Fills one video renderer from the index alone, so the same index gives the same bytes in every
// run. Channel numbers repeat after 97 values and lengths after 60. For example, index 75 gives id
// vid00000075, Channel 75, "16 days ago", length 16:15 and 2775 views.
std::string video(int i)
{
    // The text passes through fmt, so each literal JSON brace is written twice and a single brace
    // marks a placeholder. A lone brace added here would be read as a format field.
    return fmt::format(
        R"({{"videoRenderer":{{"videoId":"vid{0:08}","thumbnail":{{"thumbnails":[{{"url":"https://i.example.test/vi/vid{0:08}/hq720.jpg?sqp=-oaymwEcCOgCEMoBSFXyq4qpAw4IARUAAIhCGAFwAcABBg==","width":360,"height":202}},{{"url":"https://i.example.test/vi/vid{0:08}/hq720.jpg","width":720,"height":404}}]}},"title":{{"runs":[{{"text":"Generated video number {0} with a fairly long title"}}],"accessibility":{{"accessibilityData":{{"label":"Generated video {0}"}}}}}},"longBylineText":{{"runs":[{{"text":"Channel {1}"}}]}},"publishedTimeText":{{"simpleText":"{2} days ago"}},"lengthText":{{"accessibility":{{"accessibilityData":{{"label":"{2} minutes"}}}},"simpleText":"{2}:{3:02}"}},"viewCountText":{{"simpleText":"{4} views"}},"navigationEndpoint":{{"clickTrackingParams":"CJUCENwwGAAiEwi","commandMetadata":{{"webCommandMetadata":{{"url":"/watch?v=vid{0:08}","webPageType":"WEB_PAGE_TYPE_WATCH","rootVe":3832}}}},"watchEndpoint":{{"videoId":"vid{0:08}","params":"qgcCCAE%3D","watchEndpointSupportedOnesieConfig":{{"html5PlaybackOnesieConfig":{{"commonConfig":{{"url":"https://rr1---sn.example.test/initplayback"}}}}}}}}}},"ownerBadges":[{{"metadataBadgeRenderer":{{"icon":{{"iconType":"CHECK_CIRCLE_THICK"}},"style":"BADGE_STYLE_TYPE_VERIFIED","tooltip":"Verified","trackingParams":"CJUCEPr"}}}}],"ownerText":{{"runs":[{{"text":"Channel {1}"}}]}},"shortBylineText":{{"runs":[{{"text":"Channel {1}","navigationEndpoint":{{"commandMetadata":{{"webCommandMetadata":{{"url":"/@channel{1}","webPageType":"WEB_PAGE_TYPE_CHANNEL"}}}},"browseEndpoint":{{"browseId":"UCchannel{1:013}","canonicalBaseUrl":"/@channel{1}"}}}}}}]}},"trackingParams":"CJUCENwwGAAiEwiGqLrKg","showActionMenu":false,"thumbnailOverlays":[{{"thumbnailOverlayTimeStatusRenderer":{{"text":{{"simpleText":"{2}:{3:02}"}},"style":"DEFAULT"}}}},{{"thumbnailOverlayToggleButtonRenderer":{{"isToggled":false,"untoggledIcon":{{"iconType":"WATCH_LATER"}}}}}}],"detailedMetadataSnippets":[{{"snippetText":{{"runs":[{{"text":"Snippet for "}},{{"text":"video {0}","bold":true}}]}}}}],"channelThumbnailSupportedRenderers":{{"channelThumbnailWithLinkRenderer":{{"thumbnail":{{"thumbnails":[{{"url":"https://yt3.example.test/channel{1}=s68","width":68,"height":68}}]}}}}}}}}}})", i, i % 97, i % 60 + 1, i % 60, i * 37);
}

// Builds a channel result whose id is zero-padded to 13 digits, the same form video() uses for its
// byline link. Here the number is the item index itself, while video() takes it modulo 97.
std::string channel(int i)
{
    return fmt::format(
        R"({{"channelRenderer":{{"channelId":"UCchannel{0:013}","title":{{"simpleText":"Channel {0}"}},"thumbnail":{{"thumbnails":[{{"url":"//yt3.example.test/channel{0}=s88","width":88,"height":88}}]}},"descriptionSnippet":{{"runs":[{{"text":"About channel {0}"}}]}},"videoCountText":{{"runs":[{{"text":"@channel{0}"}}]}},"subscriberCountText":{{"simpleText":"{0}K subscribers"}},"subscribeButton":{{"buttonRenderer":{{"style":"STYLE_DESTRUCTIVE","text":{{"runs":[{{"text":"Subscribe"}}]}}}}}}}}}})",
        i);
}

// Builds a playlist result in the view-model layout, where the title and owner sit several objects
// deeper than in video(). The badge count runs from 2 to 51, so index 6 shows "8 videos".
std::string lockup(int i)
{
    // In a raw string the bullet stays a six-character JSON escape, which leaves the unescaping to
    // the parser. The runs cover characters 0 to 7, "Channel ", so they stay within the text
    // however many digits the index has.
    return fmt::format(
        R"({{"lockupViewModel":{{"contentId":"PLmix{0:029}","contentType":"LOCKUP_CONTENT_TYPE_PLAYLIST","contentImage":{{"collectionThumbnailViewModel":{{"primaryThumbnail":{{"thumbnailViewModel":{{"image":{{"sources":[{{"url":"https://i.example.test/vi/mix{0}/hqdefault.jpg","width":480,"height":270}}]}},"overlays":[{{"thumbnailOverlayBadgeViewModel":{{"thumbnailBadges":[{{"thumbnailBadgeViewModel":{{"text":"{1} videos"}}}}]}}}}]}}}}}}}},"metadata":{{"lockupMetadataViewModel":{{"title":{{"content":"Mix {0}"}},"metadata":{{"contentMetadataViewModel":{{"metadataRows":[{{"metadataParts":[{{"text":{{"content":"Channel {0} \u2022 Playlist","commandRuns":[{{"startIndex":0,"length":8,"onTap":{{"innertubeCommand":{{"browseEndpoint":{{"browseId":"UCchannel{0:013}"}}}}}}}}],"styleRuns":[{{"startIndex":0,"length":8,"weightLabel":"FONT_WEIGHT_MEDIUM"}}]}}}}]}}]}}}}}}}}}}}})",
        i, i % 50 + 2);
}

// Builds a Shorts result. The same padded id appears in the entity id, the image address and the
// tap command, so index 7 gives short000007 in all three.
std::string shorts(int i)
{
    return fmt::format(
        R"({{"shortsLockupViewModel":{{"entityId":"shorts-shelf-item-short{0:06}","thumbnail":{{"sources":[{{"url":"https://i.example.test/vi/short{0:06}/frame0.jpg","width":405,"height":720}}]}},"overlayMetadata":{{"primaryText":{{"content":"Short number {0}"}},"secondaryText":{{"content":"{0}K views"}}}},"onTap":{{"innertubeCommand":{{"reelWatchEndpoint":{{"videoId":"short{0:06}"}}}}}}}}}})",
        i);
}

// A full-size video renderer that fails (its `videoId` is missing): its warning carries the
// element's text, cut at 1 KiB.
std::string failing_video(int i)
{
    std::string text = video(i);
    // Only the first match is renamed, and that is the renderer's own id because it comes first in
    // video(). The later one inside watchEndpoint stays. The 9 counts the seven letters and both
    // quotes. If video() stopped writing this key, replace would throw std::out_of_range.
    text.replace(text.find("\"videoId\""), 9, "\"videoIdMissing\"");
    return text;
}

// Thousands of mixed results in sections of 20, as the service pages them, plus advertising
// slots (unknown renderers) and a few broken items that become warnings. With `failing`, every
// tenth result is a full-size video that fails to decode.
std::string generated_reply(int items, bool failing = false)
{
    // The opening text leaves the section list's array open for the loop to fill. At least one
    // item is needed, because the closing text after the loop assumes that a section has been
    // opened.
    std::string body =
        R"({"responseContext":{"visitorData":"CgtWaXNpdG9y"},"estimatedResults":"9876543","contents":{"twoColumnSearchResultsRenderer":{"primaryContents":{"sectionListRenderer":{"contents":[)";
    for (int i = 0; i < items; ++i) {
        // Every twentieth item starts a section, and all but the first of these also close the
        // section before. Items 0 to 19 share the first one and item 20 opens the second, so 6000
        // items make 300 sections. Other items only need a comma.
        if (i % 20 == 0)
            body += i == 0 ? R"({"itemSectionRenderer":{"contents":[)" : R"(]}},{"itemSectionRenderer":{"contents":[)";
        else
            body += ',';
        // The last digit of the index picks the kind, so each run of ten holds the same mix: five
        // videos, a channel, a playlist, a Shorts item, an advertising slot and one that depends
        // on `failing`.
        switch (i % 10) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4: body += video(i); break;
        case 5: body += channel(i); break;
        case 6: body += lockup(i); break;
        case 7: body += shorts(i); break;
        case 8:
            body +=
                R"({"adSlotRenderer":{"slotId":"0:1","fulfillmentContent":{"fulfilledLayout":{"inFeedAdLayoutRenderer":{"renderingContent":{}}}}}})";
            break;
        default:
            // Without `failing`, only indices ending in 9 that divide by 3 are broken: 9, 39, 69
            // and so on, one in thirty, or 200 of 6000. With it, all those ending in 9 fail, or
            // 600 of 6000.
            if (failing)
                body += failing_video(i);
            else
                body += i % 3 == 0 ? R"({"videoRenderer":{"videoId":"broken"}})" : video(i);
            break;
        }
    }
    // Closes the last section, then adds a continuation entry as its sibling, so the outer list
    // ends with an element that is not an item section.
    body +=
        R"(]}},{"continuationItemRenderer":{"continuationEndpoint":{"continuationCommand":{"token":"EqMDEgRydXN0","request":"CONTINUATION_REQUEST_TYPE_SEARCH"}}}}]}}}}})";
    return body;
}

// Both sizes are built on the first call, whichever is asked for, and then kept for the whole run.
// Any count other than 600 returns the 6000-item reply.
const std::string& reply(int items = 6000)
{
    static const std::string small = skelda_bench::as_received(generated_reply(600));
    static const std::string large = skelda_bench::as_received(generated_reply(6000));
    return items == 600 ? small : large;
}

// Same caching as reply(), with failures switched on.
const std::string& failing_reply(int items)
{
    static const std::string small = skelda_bench::as_received(generated_reply(600, true));
    static const std::string large = skelda_bench::as_received(generated_reply(6000, true));
    return items == 600 ? small : large;
}

// Shared body of the decode benchmarks. Callers build the reply while evaluating the argument, so
// generating it is finished before this function starts.
void decode(benchmark::State& state, const std::string& body)
{
    std::size_t sections = 0;
    std::size_t warnings = 0;
    skelda_bench::decode_against_parse(state, body, [&] {
        auto search = skelda::response::search::decode_search(body);
        // A failed decode returns before the counts are touched, so they keep the values of the
        // last success, or zero.
        if (!search) return false;
        sections = search->items().items.size();
        // Restarted on each call, since the callback may run many times and the counter should
        // describe one reply rather than a sum over iterations.
        warnings = 0;
        for (const auto& section : search->items().items) {
            const auto* list = std::get_if<skelda::response::ItemSectionRenderer>(&section.value);
            // Warnings are kept per item section, so they are summed across sections. Entries of
            // another kind give a null pointer and add nothing.
            if (list) warnings += list->contents.warnings.size();
        }
        // Keeps the optimizer from discarding a result that is otherwise barely read.
        benchmark::DoNotOptimize(search);
        return true;
    });
    state.counters["sections"] = static_cast<double>(sections);
    state.counters["warnings"] = static_cast<double>(warnings);
}

void BM_DecodeSearch(benchmark::State& state) { decode(state, reply(static_cast<int>(state.range(0)))); }
// These arguments must match the two sizes reply() knows, as another value would silently measure
// the large reply.
BENCHMARK(BM_DecodeSearch)->Arg(600)->Arg(6000)->Unit(benchmark::kMillisecond);

// One result in ten fails and is dropped with a warning: what writing the warnings costs.
void BM_DecodeSearchOneInTenFails(benchmark::State& state)
{
    decode(state, failing_reply(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_DecodeSearchOneInTenFails)->Arg(600)->Arg(6000)->Unit(benchmark::kMillisecond);

// The reply as the service sends it, `items` results in pages of 20 (a channel, a playlist
// lockup, a Shorts shelf of eight and 17 videos, every block around the read fields), built once.
const std::string& served_reply(int items)
{
    // References into a std::map stay valid when other sizes are added, so returning one is sound.
    // The lookup comes first because emplace would evaluate its argument, and so build the reply,
    // even for a size already present.
    static std::map<int, std::string> built;
    auto found = built.find(items);
    if (found == built.end())
        found = built.emplace(items, skelda_bench::as_received(served_replies::served_search(items))).first;
    return found->second;
}

// One page (278 KB), then replies grown past a megabyte: 80 results (1.1 MB), 150 (1.9 MB), 220
// (2.8 MB) and 400 (5.2 MB). A decode should cost the same per megabyte at every size, as the
// bare parse does (`decode_ms/MB` beside `parse_ms/MB`).
void BM_DecodeSearchAsServed(benchmark::State& state) { decode(state, served_reply(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_DecodeSearchAsServed)->Arg(20)->Arg(80)->Arg(150)->Arg(220)->Arg(400)->Unit(benchmark::kMillisecond);

// Parses the same bytes as the 6000-item failing decode, giving that run its own baseline.
void BM_SimdjsonParseOnlyOneInTenFails(benchmark::State& state)
{
    skelda_bench::parse_only(state, failing_reply(6000));
}
BENCHMARK(BM_SimdjsonParseOnlyOneInTenFails)->Unit(benchmark::kMillisecond);

// Relies on the default of 6000 items, so it pairs with the larger BM_DecodeSearch run.
void BM_SimdjsonParseOnly(benchmark::State& state) { skelda_bench::parse_only(state, reply()); }
BENCHMARK(BM_SimdjsonParseOnly)->Unit(benchmark::kMillisecond);

} // namespace

// Expands to the program's main, so it has to stay outside the unnamed namespace.
BENCHMARK_MAIN();
