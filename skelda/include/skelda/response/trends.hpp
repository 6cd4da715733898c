/*
 * Describes the trending reply as a set of tabs wrapping video lists, which decode_trending reads
 * from a document body or answers with an error.
 */
#pragma once

#include "skelda/response/containers.hpp"
#include "skelda/response/video_item.hpp"

#include "json/decode.hpp"
#include "json/document_text.hpp"
#include "json/error.hpp"

#include <expected>
#include <string_view>

namespace skelda::response::trends {

using TrendingTab = Tab<YouTubeListRendererWrap>;

// The trending "browse" reply.
struct Trending {
    TwoColumnBrowseResults<TrendingTab> contents;

    // Borrows from this object: keep the Trending alive while using the tabs, and do not call this
    // on a temporary.
    const std::vector<TrendingTab>& tabs() const { return contents.two_column_browse_results_renderer.contents.items; }

    friend bool operator==(const Trending&, const Trending&) = default;
    static json::Status json_decode(const json::Value& value, Trending& out);
};

std::expected<Trending, json::Error> decode_trending(json::DocumentText body);

} // namespace skelda::response::trends
