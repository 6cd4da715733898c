#pragma once

#include "skelda/response/box.hpp"
#include "skelda/response/continuation.hpp"
#include "skelda/response/playlist_renderer.hpp"
#include "skelda/response/shorts.hpp"
#include "skelda/response/video_renderer.hpp"

#include "json/decode.hpp"
#include "json/enums.hpp"
#include "json/lists.hpp"

#include <string>
#include <variant>

namespace skelda::response {

struct YouTubeListItem;

// The query the results were corrected to (also sent as "did you mean" and "including results for").
struct ShowingResultsForRenderer {
    std::string corrected_query;

    friend bool operator==(const ShowingResultsForRenderer&, const ShowingResultsForRenderer&) = default;
    static json::Status json_decode(const json::Value& value, ShowingResultsForRenderer& out);
};

struct RichItemRenderer {
    Box<YouTubeListItem> content;

    friend bool operator==(const RichItemRenderer&, const RichItemRenderer&) = default;
    static json::Status json_decode(const json::Value& value, RichItemRenderer& out);
};

// A nested list (a section, a grid, or the list inside a shelf); its dropped items' warnings
// stay with it.
struct ItemSectionRenderer {
    json::ItemSkippingList<YouTubeListItem> contents;

    friend bool operator==(const ItemSectionRenderer&, const ItemSectionRenderer&) = default;
    static json::Status json_decode(const json::Value& value, ItemSectionRenderer& out);
};

struct ChannelAgeGateRenderer {
    std::string channel_title;
    std::string main_text;

    friend bool operator==(const ChannelAgeGateRenderer&, const ChannelAgeGateRenderer&) = default;
    static json::Status json_decode(const json::Value& value, ChannelAgeGateRenderer& out);
};

// One element of any list of videos, channels, playlists and shorts, chosen by its single key.
// A key this client does not know gives `json::Skipped`, whose value is never read; it is also
// what an element holds before it is read, so that making one builds nothing (made by its own
// constructor: value-initialising the variant would first clear all of its bytes).
struct YouTubeListItem {
    using Value =
        std::variant<json::Skipped, VideoRenderer, ReelItemRenderer, ShortsLockupViewModel, PlaylistVideoRenderer,
                     PlaylistRenderer, ChannelRenderer, LockupViewModel, ContinuationItemRenderer,
                     ShowingResultsForRenderer, RichItemRenderer, ItemSectionRenderer, ChannelAgeGateRenderer>;

    Value value{std::in_place_index<0>};

    friend bool operator==(const YouTubeListItem&, const YouTubeListItem&) = default;
    static json::Status json_decode(const json::Value& value, YouTubeListItem& out);
};

struct YouTubeListRenderer {
    json::ItemSkippingList<YouTubeListItem> contents;

    friend bool operator==(const YouTubeListRenderer&, const YouTubeListRenderer&) = default;
    static json::Status json_decode(const json::Value& value, YouTubeListRenderer& out);
};

struct YouTubeListRendererWrap {
    YouTubeListRenderer section_list_renderer;

    friend bool operator==(const YouTubeListRendererWrap&, const YouTubeListRendererWrap&) = default;
    static json::Status json_decode(const json::Value& value, YouTubeListRendererWrap& out);
};

} // namespace skelda::response
