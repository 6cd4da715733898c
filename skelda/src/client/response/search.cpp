/*
 * Decodes a search reply by descending through one wrapper type per JSON level, from the document
 * to the primary contents of the results. decode_search starts the read, and Search::json_decode
 * hands `contents` on to the decoders above it. No decoder here does more than apply its schema.
 */
#include "skelda/response/search.hpp"

#include "json/decimal.hpp"
#include "json/document.hpp"
#include "json/record.hpp"

namespace skelda::response::search {

json::Status TwoColumnSearchResultsRenderer::json_decode(const json::Value& value, TwoColumnSearchResultsRenderer& out)
{
    static constexpr auto schema = json::record<TwoColumnSearchResultsRenderer>(
        "TwoColumnSearchResultsRenderer",
        json::required<&TwoColumnSearchResultsRenderer::primary_contents>("primaryContents"));
    return schema.decode(value, out);
}

json::Status Contents::json_decode(const json::Value& value, Contents& out)
{
    static constexpr auto schema = json::record<Contents>(
        "Contents", json::required<&Contents::two_column_search_results_renderer>("twoColumnSearchResultsRenderer"));
    return schema.decode(value, out);
}

json::Status Search::json_decode(const json::Value& value, Search& out)
{
    // Only the estimate may be missing. `contents` and `responseContext` are both required, in
    // contrast to a playlist reply, where every part is declared optional or defaulted.
    static constexpr auto schema = json::record<Search>(
        "Search", json::defaulted<&Search::estimated_results, json::DecimalString>("estimatedResults"),
        json::required<&Search::contents>("contents"), json::required<&Search::response_context>("responseContext"));
    return schema.decode(value, out);
}

std::expected<Search, json::Error> decode_search(json::DocumentText body)
{
    return json::decode_document<Search>(body);
}

} // namespace skelda::response::search
