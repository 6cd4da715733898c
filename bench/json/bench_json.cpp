// Decoding a large generated reply through the record framework, against a bare simdjson parse
// of the same bytes: the difference is what the field tables, copies and lenient lists cost.

#include "json/json.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <simdjson.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

// Measures JSON decoding into typed records, a plain parse of the same text, and the writing of
// very wide objects. The types describe a nested reply, each through a constexpr schema that ties
// its members to JSON keys, and the decoder walks them from the outermost record down. A generator
// builds the text once and both reading benchmarks share it, so their byte rates can be compared
// directly. The shape of the generated text and the schemas must be changed together. The writing
// benchmark stands apart and makes its own tree.
struct Run {
    std::string text;
    static constexpr auto json_schema() { return json::record<Run>("Run", json::required<&Run::text>("text")); }
};

struct Text {
    std::vector<Run> runs;
    static constexpr auto json_schema() { return json::record<Text>("Text", json::required<&Text::runs>("runs")); }
};

struct Thumbnail {
    std::string url;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    static constexpr auto json_schema()
    {
        return json::record<Thumbnail>("Thumbnail", json::required<&Thumbnail::url>("url"),
                                       json::defaulted<&Thumbnail::width>("width"),
                                       json::defaulted<&Thumbnail::height>("height"));
    }
};

// The generated badges pair one listed name with "SOMETHING_NEW", which no unit lists, so the
// fallback is exercised as well.
enum class BadgeStyle { verified, artist, other };
// An enum cannot hold a static member function, so its schema is a free function. The unnamed
// parameter serves only to select the overload by type.
constexpr auto json_schema(BadgeStyle)
{
    return json::unit_enum<BadgeStyle>("BadgeStyle", json::unit<BadgeStyle::verified>("BADGE_STYLE_TYPE_VERIFIED"),
                                       json::unit<BadgeStyle::artist>("BADGE_STYLE_TYPE_VERIFIED_ARTIST"),
                                       json::fallback<BadgeStyle::other>("none"));
}

struct WatchEndpoint {
    std::string video_id;
    static constexpr auto json_schema()
    {
        return json::record<WatchEndpoint>("WatchEndpoint", json::required<&WatchEndpoint::video_id>("videoId"))
            .object_only();
    }
};

struct BrowseEndpoint {
    std::string browse_id;
    static constexpr auto json_schema()
    {
        return json::record<BrowseEndpoint>("BrowseEndpoint", json::required<&BrowseEndpoint::browse_id>("browseId"))
            .object_only();
    }
};

// No key says which alternative is present; the required fields tell them apart. Generated videos
// carry just `browseId`, so WatchEndpoint lacks its `videoId` and BrowseEndpoint is the one that
// fits.
struct Endpoint {
    std::variant<WatchEndpoint, BrowseEndpoint> value;
    static constexpr auto json_schema() { return json::untagged<&Endpoint::value>("Endpoint"); }
};

// The generated objects also hold `trackingParams`, `accessibility` and `menu`, which have no
// member here: the input has to be parsed past them, but they are not stored. `viewCount` arrives
// as a quoted number, hence DecimalString.
struct VideoRenderer {
    std::string video_id;
    Text title;
    std::vector<Thumbnail> thumbnails;
    std::optional<std::uint64_t> views;
    std::vector<BadgeStyle> badges;
    std::optional<Endpoint> endpoint;
    static constexpr auto json_schema()
    {
        using V = VideoRenderer;
        return json::record<V>(
            "VideoRenderer", json::required<&V::video_id>("videoId"), json::required<&V::title>("title"),
            json::defaulted<&V::thumbnails>("thumbnails"), json::optional<&V::views, json::DecimalString>("viewCount"),
            json::defaulted_on_error<&V::badges>("badges"), json::optional<&V::endpoint>("navigationEndpoint"));
    }
};

struct Item;

// The items are bare video objects, without the {"videoRenderer": ...} wrapper that Item expects.
// generated_reply() strips that wrapper to match.
struct Shelf {
    Text title;
    json::ItemSkippingList<VideoRenderer> items;
    static constexpr auto json_schema()
    {
        return json::record<Shelf>("Shelf", json::required<&Shelf::title>("title"),
                                   json::required<&Shelf::items>("items"));
    }
};

// The numbers in the schema are positions in the variant, so reordering the alternatives means
// renumbering them. In the generated reply, `shelfRenderer` selects 1 and the unlisted
// `adSlotRenderer` falls to 2.
struct Item {
    std::variant<VideoRenderer, Shelf, json::Skipped> value;
    static constexpr auto json_schema()
    {
        return json::keyed<&Item::value>("Item", json::newtype<0>("videoRenderer"), json::newtype<1>("shelfRenderer"),
                                         json::fallback<2>("none"));
    }
};

// The list sits two levels down, under `contents` inside `contents`. `visitorData` is read from
// the top level; the one under `responseContext` is not the one bound here.
struct Reply {
    json::ContentsContainer<json::ItemSkippingList<Item>> contents;
    std::optional<std::string> visitor_data;
    static constexpr auto json_schema()
    {
        return json::record<Reply>("Reply", json::required<&Reply::contents>("contents"),
                                   json::optional<&Reply::visitor_data>("visitorData"));
    }
};

// Returns a complete wrapped object. The callers' cut at 17 characters depends on the text
// starting with exactly {"videoRenderer": and ending with that wrapper's brace.
std::string video(int n)
{
    return fmt::format(
        R"({{"videoRenderer":{{"videoId":"vid{:08d}","title":{{"runs":[{{"text":"Video number {} – a title"}},{{"text":" with runs"}}]}},)"
        R"("thumbnails":[{{"url":"https://i.example/vi/{}/default.jpg","width":120,"height":90}},)"
        R"({{"url":"https://i.example/vi/{}/hq.jpg","width":480,"height":360}}],"viewCount":"{}",)"
        R"("badges":["BADGE_STYLE_TYPE_VERIFIED","SOMETHING_NEW"],"navigationEndpoint":{{"browseId":"UC{}"}},)"
        R"("trackingParams":"CAEQ{}xyz","accessibility":{{"accessibilityData":{{"label":"Video {} by someone, {} views"}}}},)"
        R"("menu":{{"menuRenderer":{{"items":[{{"menuServiceItemRenderer":{{"text":{{"runs":[{{"text":"Add to queue"}}]}},"icon":{{"iconType":"ADD_TO_QUEUE_TAIL"}}}}}}]}}}}}}}})",
        n, n, n, n, n * 37, n, n, n, n * 37);
}

// Several MB: shelves of videos, some unknown renderers and some elements that fail.
std::string generated_reply()
{
    std::string body = R"({"responseContext":{"visitorData":"abc"},"contents":{"contents":[)";
    // 200 shelves of 40 slots make 8,000 slots, and the unknown element after each shelf brings
    // the outer list to 400 elements.
    for (int shelf = 0; shelf < 200; ++shelf) {
        if (shelf > 0) body += ',';
        body += fmt::format(R"({{"shelfRenderer":{{"title":{{"runs":[{{"text":"Shelf {}"}}]}},"items":[)", shelf);
        for (int i = 0; i < 40; ++i) {
            if (i > 0) body += ',';
            // Numbers run on across shelves, so ids do not repeat: shelf 2, slot 5 is video 85.
            int n = shelf * 40 + i;
            // True for slots 12, 25 and 38, so each shelf has 3 failing elements and 37 good ones.
            if (i % 13 == 12) {
                body += R"({"videoRenderer":{"title":{"runs":[]}}})"; // no videoId: dropped with a warning
            } else {
                // The opening {"videoRenderer": is 17 characters long. Skipping it and then
                // dropping the last brace leaves the inner object, and the text stays balanced
                // only if both are done.
                body += video(n).substr(17, std::string::npos);
                body.pop_back();
            }
        }
        body += "]}}";
        body += R"(,{"adSlotRenderer":{"slot":{"nested":[1,2,3,{"deep":{"deeper":[true,false,null]}}]}}})";
    }
    body += R"(]},"visitorData":"CgtWaXNpdG9y"})";
    return body;
}

// Built on the first call and kept until exit. Both readers call it before their loops, so
// generation is not timed.
const std::string& reply()
{
    static const std::string body = generated_reply();
    return body;
}

void BM_DecodeThroughFramework(benchmark::State& state)
{
    const std::string& body = reply();
    std::size_t items = 0;
    for (auto _ : state) {
        auto decoded = json::decode_document<Reply>(body);
        if (!decoded) {
            state.SkipWithError(decoded.error().message.c_str());
            return;
        }
        items = decoded->contents.contents.items.size();
        benchmark::DoNotOptimize(decoded);
    }
    state.counters["top_items"] = static_cast<double>(items);
    state.counters["body_bytes"] = static_cast<double>(body.size());
    // Total bytes over all iterations, which the library turns into a rate. The bare parse reports
    // its own the same way.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_DecodeThroughFramework)->Unit(benchmark::kMillisecond);

void BM_BareSimdjsonParse(benchmark::State& state)
{
    const std::string& body = reply();
    // Kept outside the loop so its buffers are reused. The parsed root points into the parser, so
    // it is valid only until the next parse.
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        // The last argument lets the parser copy the text into a padded buffer of its own, since a
        // std::string does not promise the spare bytes simdjson reads past the end. That copy is
        // part of the time.
        if (parser.parse(body.data(), body.size(), true).get(root) != simdjson::SUCCESS) {
            state.SkipWithError("parse failed");
            return;
        }
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_BareSimdjsonParse)->Unit(benchmark::kMillisecond);

// One object of `range(0)` keys: the writer must stay linear in the width.
void BM_WriteWideObject(benchmark::State& state)
{
    // The tree is prepared before the loop, leaving the writing alone to be timed.
    json::Tree::Object members;
    for (std::int64_t i = 0; i < state.range(0); ++i) members.push_back({fmt::format("key{}", i), json::Tree{i}});
    json::Tree tree{std::move(members)};
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = json::write_compact(tree);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    // Gives the fit requested by Complexity() its N, the number of keys.
    state.SetComplexityN(state.range(0));
}
// Range keeps both ends and adds the powers of 4 between them, so the sizes are 10,000, 16,384,
// 65,536 and 160,000.
BENCHMARK(BM_WriteWideObject)->RangeMultiplier(4)->Range(10'000, 160'000)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
