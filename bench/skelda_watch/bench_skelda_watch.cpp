// Decoding a large generated watch page into the `VideoDetails` record, next to a bare simdjson
// parse of the same bytes.

#include "skelda/response/video_details.hpp"

#include "../skelda/simdjson_baseline.hpp"

#include "served_replies/watch.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>

namespace {

// Times the decoding of watch page replies held in memory and sets each decode against a bare
// parse of the same text. The helpers build JSON by joining strings, and page keeps the two
// generated sizes for the whole run. Each decode benchmark hands its body and a decoding lambda to
// decode_against_parse, which owns the loop and the clocks. The lambda answers whether the body
// decoded and leaves an item count in a captured variable, which becomes the related counter after
// the loop.
std::string related(int i)
{
    // The text is a format string, so the JSON's own braces are doubled and the single ones take
    // arguments. For i = 61 the id is vid00000061, the channel 61, the age 2 days, the views 2501
    // and the length 2:01.
    return fmt::format(
        R"({{"compactVideoRenderer":{{"videoId":"vid{0:08}","thumbnail":{{"thumbnails":[{{"url":"https://i.example.test/vi/vid{0:08}/hqdefault.jpg?sqp=-oaymwEiCKgBEF5IWvKriqkDFQgBFQAAAAAYASUAAMhCPQCAokN4AQ==","width":168,"height":94}},{{"url":"https://i.example.test/vi/vid{0:08}/hqdefault.jpg","width":336,"height":188}}]}},"title":{{"accessibility":{{"accessibilityData":{{"label":"Related video {0} by Channel {1}"}}}},"simpleText":"Related video number {0} with a fairly long title"}},"longBylineText":{{"runs":[{{"text":"Channel {1}","navigationEndpoint":{{"browseEndpoint":{{"browseId":"UCchannel{1:013}","canonicalBaseUrl":"/@channel{1}"}}}}}}]}},"shortBylineText":{{"runs":[{{"text":"Channel {1}","navigationEndpoint":{{"commandMetadata":{{"webCommandMetadata":{{"url":"/@channel{1}","webPageType":"WEB_PAGE_TYPE_CHANNEL"}}}},"browseEndpoint":{{"browseId":"UCchannel{1:013}"}}}}}}]}},"publishedTimeText":{{"simpleText":"{2} days ago"}},"viewCountText":{{"simpleText":"{3} views"}},"lengthText":{{"simpleText":"{2}:{4:02}"}},"navigationEndpoint":{{"clickTrackingParams":"CJUCENwwGAAiEwi","watchEndpoint":{{"videoId":"vid{0:08}","nofollow":true}}}},"ownerBadges":[{{"metadataBadgeRenderer":{{"icon":{{"iconType":"CHECK_CIRCLE_THICK"}},"style":"BADGE_STYLE_TYPE_VERIFIED","tooltip":"Verified"}}}}],"thumbnailOverlays":[{{"thumbnailOverlayTimeStatusRenderer":{{"text":{{"simpleText":"{2}:{4:02}"}},"style":"DEFAULT"}}}}],"trackingParams":"CJUCENwwGAAiEwiGqLrKg"}}}})",
        i, i % 89, i % 60 + 1, i * 41, i % 60);
}

std::string chapter(int i)
{
    // Chapters start two minutes apart and the shown time is hours and minutes: for i = 45 it
    // reads 1:30 and startTimeSeconds is 5400, the same moment. A new spacing has to go into all
    // three arguments together.
    return fmt::format(
        R"({{"macroMarkersListItemRenderer":{{"title":{{"simpleText":"Chapter {0}: a topic worth a heading"}},"timeDescription":{{"simpleText":"{1}:{2:02}"}},"thumbnail":{{"thumbnails":[{{"url":"https://i.example.test/vi/vid00000001/c{0}.jpg","width":168,"height":94}}]}},"onTap":{{"watchEndpoint":{{"videoId":"vid00000001","startTimeSeconds":{3}}}}},"trackingParams":"CAgQ"}}}})",
        i, i * 2 / 60, i * 2 % 60, i * 120);
}

// A watch page with a long description in both text forms, thousands of related videos, a few
// hundred chapters, both comment sections, and unknown items and panels as the service mixes them in.
std::string generated_page(int related_count)
{
    std::string description_runs;
    std::string attributed;
    for (int i = 0; i < 200; ++i) {
        // Each paragraph adds three runs (text, link, line break), 600 in all. The comma goes
        // before every paragraph but the first, because the list is closed straight after the last
        // one.
        description_runs += fmt::format(
            R"({}{{"text":"Paragraph {} of the description, with a link "}},{{"text":"https://example.test/{}","navigationEndpoint":{{"urlEndpoint":{{"url":"https://example.test/{}"}}}}}},{{"text":"\n"}})",
            i == 0 ? "" : ",", i, i, i);
        attributed +=
            fmt::format("Paragraph {} of the description \\ud83e\\udd80 with a link https://example.test/{}\\n", i, i);
    }
    // The fragments do not balance on their own: the contents list opened here is closed only
    // after the merchandise item, so they are valid JSON only in this order.
    std::string body =
        R"({"responseContext":{"visitorData":"CgtXYXRjaA"},"contents":{"twoColumnWatchNextResults":{"results":{"results":{"contents":[)";
    body +=
        R"({"videoPrimaryInfoRenderer":{"title":{"runs":[{"text":"A generated video"}]},"viewCount":{"videoViewCountRenderer":{"viewCount":{"simpleText":"1,234,567 views"}}},"videoActions":{"menuRenderer":{"topLevelButtons":[{"segmentedLikeDislikeButtonViewModel":{"likeButtonViewModel":{"likeButtonViewModel":{"toggleButtonViewModel":{"toggleButtonViewModel":{"defaultButtonViewModel":{"buttonViewModel":{"accessibilityText":"like this video"}}}}}}}},{"buttonViewModel":{"title":"Share"}}]}},"dateText":{"simpleText":"Mar 3, 2024"}}},)";
    body +=
        R"({"videoSecondaryInfoRenderer":{"owner":{"videoOwnerRenderer":{"title":{"runs":[{"text":"Ferris Talks","navigationEndpoint":{"browseEndpoint":{"browseId":"UCferris000000000000000"}}}]},"thumbnail":{"thumbnails":[{"url":"https://yt3.example.test/ferris=s48","width":48,"height":48}]},"subscriberCountText":{"simpleText":"98.7K subscribers"},"badges":[{"metadataBadgeRenderer":{"style":"BADGE_STYLE_TYPE_VERIFIED"}}]}},"description":{"runs":[)";
    body += description_runs;
    body += R"(]},"attributedDescription":{"content":")" + attributed + R"("}}},)";
    body +=
        R"({"itemSectionRenderer":{"sectionIdentifier":"comments-entry-point","contents":[{"commentsEntryPointHeaderRenderer":{"commentCount":{"simpleText":"3,120"}}}]}},)";
    body +=
        R"({"itemSectionRenderer":{"sectionIdentifier":"comment-item-section","contents":[{"continuationItemRenderer":{"continuationEndpoint":{"continuationCommand":{"token":"Eg0SC2NvbW1lbnRz"}}}}]}},{"merchandiseShelfRenderer":{"items":[]}}]}},)";
    body += R"("secondaryResults":{"secondaryResults":{"results":[)";
    for (int i = 0; i < related_count; ++i) {
        if (i > 0) body += ',';
        // Indexes 24, 49, 74 and so on become ad slots: 400 entries hold 16 ads and 384 videos,
        // 4000 hold 160 and 3840.
        body += i % 25 == 24 ? R"({"adSlotRenderer":{"slotId":"0:1"}})" : related(i);
    }
    // The leading comma needs an entry before it, so related_count must be at least 1.
    body +=
        R"(,{"continuationItemRenderer":{"continuationEndpoint":{"continuationCommand":{"token":"CBQSExIL"}}}}]}}}},)";
    body += R"("currentVideoEndpoint":{"watchEndpoint":{"videoId":"vid00000001"}},"engagementPanels":[)";
    body +=
        R"({"engagementPanelSectionListRenderer":{"targetId":"engagement-panel-macro-markers-description-chapters","content":{"macroMarkersListRenderer":{"contents":[)";
    for (int i = 0; i < 300; ++i) body += (i == 0 ? "" : ",") + chapter(i);
    body +=
        R"(]}}}},{"engagementPanelSectionListRenderer":{"targetId":"engagement-panel-comments-section","header":{"engagementPanelTitleHeaderRenderer":{"menu":{"sortFilterSubMenuRenderer":{"subMenuItems":[{"serviceEndpoint":{"continuationCommand":{"token":"top"}}},{"serviceEndpoint":{"continuationCommand":{"token":"new"}}}]}}}}}},)";
    body +=
        R"({"engagementPanelSectionListRenderer":{"targetId":"engagement-panel-searchable-transcript","content":{"continuationItemRenderer":{}}}}]})";
    return body;
}

// Both sizes are built on the first call, whichever is asked for, and live until exit, so the
// returned references stay valid. 400 picks the small page and any other count the large one; a
// further size needs its own string here.
const std::string& page(int related_count)
{
    static const std::string small = skelda_bench::as_received(generated_page(400));
    static const std::string large = skelda_bench::as_received(generated_page(4000));
    return related_count == 400 ? small : large;
}

void BM_DecodeWatchPage(benchmark::State& state)
{
    const std::string& body = page(static_cast<int>(state.range(0)));
    std::size_t related = 0;
    // The decoded record is destroyed as the lambda returns, before decode_against_parse reads its
    // clock again, so the decode time includes freeing the record.
    skelda_bench::decode_against_parse(state, body, [&] {
        auto details = skelda::response::video_details::decode_video_details(body);
        if (!details) return false;
        related =
            details->contents->two_column_watch_next_results.secondary_results->secondary_results.results->items.size();
        benchmark::DoNotOptimize(details);
        return true;
    });
    state.counters["related"] = static_cast<double>(related);
}
// The second page has ten times the entries, so the per-megabyte counters of the two runs show
// whether the cost grows in step with the text.
BENCHMARK(BM_DecodeWatchPage)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond);

// The page as the service sends it: about 20 related lockups, the panels, player overlays,
// framework updates and top bar around them.
void BM_DecodeWatchPageAsServed(benchmark::State& state)
{
    // Static, because the library may call this function several times while it settles the
    // iteration count.
    static const std::string body = skelda_bench::as_received(served_replies::served_watch(20));
    std::size_t related = 0;
    skelda_bench::decode_against_parse(state, body, [&] {
        auto details = skelda::response::video_details::decode_video_details(body);
        if (!details) return false;
        // The lambda runs once per iteration and adds up below, so without this reset the count
        // would grow with the number of iterations.
        related = 0;
        for (const auto& item :
             details->contents->two_column_watch_next_results.secondary_results->secondary_results.results->items) {
            // A section counts by what it holds and any other entry as one: two plain entries and
            // a section of 18 give 20. This walk falls within the timed decode.
            const auto* section = std::get_if<skelda::response::ItemSectionRenderer>(&item.value);
            related += section ? section->contents.items.size() : 1;
        }
        benchmark::DoNotOptimize(details);
        return true;
    });
    state.counters["related"] = static_cast<double>(related);
}
// The argument only labels the run, as the body is built from the literal 20 above; change the two
// together.
BENCHMARK(BM_DecodeWatchPageAsServed)->Arg(20)->Unit(benchmark::kMillisecond);

// Parses the same large page as BM_DecodeWatchPage/4000, so the two times can be read side by
// side.
void BM_SimdjsonParseOnly(benchmark::State& state) { skelda_bench::parse_only(state, page(4000)); }
BENCHMARK(BM_SimdjsonParseOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
