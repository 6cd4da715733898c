/*
 * Models a search reply and the fixed chain of wrappers around its result list. decode_search
 * turns text into a Search, and items() then spares callers the walk through that chain. Results
 * are YouTubeListItem entries in an item-skipping list.
 */
#pragma once

#include "skelda/response/error_body.hpp"
#include "skelda/response/video_item.hpp"

#include "json/decode.hpp"
#include "json/document_text.hpp"
#include "json/error.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

namespace skelda::response::search {

struct TwoColumnSearchResultsRenderer {
    YouTubeListRendererWrap primary_contents;

    friend bool operator==(const TwoColumnSearchResultsRenderer&, const TwoColumnSearchResultsRenderer&) = default;
    static json::Status json_decode(const json::Value& value, TwoColumnSearchResultsRenderer& out);
};

struct Contents {
    TwoColumnSearchResultsRenderer two_column_search_results_renderer;

    friend bool operator==(const Contents&, const Contents&) = default;
    static json::Status json_decode(const json::Value& value, Contents& out);
};

// The "search" reply.
struct Search {
    std::optional<std::uint64_t> estimated_results;
    // Held directly, not as an optional as in the playlist reply, so items() can follow the chain
    // without any test.
    Contents contents;
    ResponseContext response_context;

    // The result list under the fixed nesting of renderers.
    const json::ItemSkippingList<YouTubeListItem>& items() const
    {
        // Returns a reference into this Search, not a copy. It is valid only while the object
        // lives, so store the decoded Search in a variable before keeping the reference.
        return contents.two_column_search_results_renderer.primary_contents.section_list_renderer.contents;
    }

    friend bool operator==(const Search&, const Search&) = default;
    static json::Status json_decode(const json::Value& value, Search& out);
};

std::expected<Search, json::Error> decode_search(json::DocumentText body);

} // namespace skelda::response::search
