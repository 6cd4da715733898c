/*
 * Describes a playlist page as nested structs that follow the nesting of the reply, with
 * decode_playlist as the way in from text. Videos can arrive by two paths: through the tab's
 * section list, item section and video list, or through the received actions. Details of the
 * playlist itself come from the header and the sidebar, either of which can be absent. The types
 * stand innermost first because each holds the next by value and needs it complete.
 */
#pragma once

#include "skelda/model/text_component.hpp"
#include "skelda/response/badge.hpp"
#include "skelda/response/containers.hpp"
#include "skelda/response/error_body.hpp"
#include "skelda/response/playlist_header.hpp"
#include "skelda/response/thumbnail.hpp"
#include "skelda/response/video_item.hpp"

#include "json/decode.hpp"
#include "json/document_text.hpp"
#include "json/error.hpp"
#include "json/lists.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skelda::response::playlist {

struct PlaylistVideoListRenderer {
    YouTubeListRenderer playlist_video_list_renderer;

    friend bool operator==(const PlaylistVideoListRenderer&, const PlaylistVideoListRenderer&) = default;
    static json::Status json_decode(const json::Value& value, PlaylistVideoListRenderer& out);
};

// The playlist page's own item section (not the watch page's tagged one).
struct ItemSection {
    // Two lists lie one inside the other here: the section's contents are a list of video list
    // renderers, and each of those wraps a list of its own. The section can be present and still
    // lead to no videos.
    json::ContentsContainer<json::SilentSkippingList<PlaylistVideoListRenderer>> item_section_renderer;

    friend bool operator==(const ItemSection&, const ItemSection&) = default;
    static json::Status json_decode(const json::Value& value, ItemSection& out);
};

struct PlaylistThumbnailRenderer {
    ThumbnailsWrap playlist_video_thumbnail_renderer;

    friend bool operator==(const PlaylistThumbnailRenderer&, const PlaylistThumbnailRenderer&) = default;
    static json::Status json_decode(const json::Value& value, PlaylistThumbnailRenderer& out);
};

struct SidebarPrimaryInfoRenderer {
    // Absent and empty are different states: nullopt does not compare equal to an empty
    // TextComponents. The header has its own description, as a plain string or as components
    // depending on its shape.
    std::optional<model::TextComponents> description;
    PlaylistThumbnailRenderer thumbnail_renderer;
    // Display strings in a plain vector, with no field that says what each one means. It may be
    // empty, so check the size before taking an element by position.
    std::vector<std::string> stats;

    friend bool operator==(const SidebarPrimaryInfoRenderer&, const SidebarPrimaryInfoRenderer&) = default;
    static json::Status json_decode(const json::Value& value, SidebarPrimaryInfoRenderer& out);
};

struct SidebarItemPrimary {
    SidebarPrimaryInfoRenderer playlist_sidebar_primary_info_renderer;

    friend bool operator==(const SidebarItemPrimary&, const SidebarItemPrimary&) = default;
    static json::Status json_decode(const json::Value& value, SidebarItemPrimary& out);
};

struct Sidebar {
    json::ContentsContainer<json::SilentSkippingList<SidebarItemPrimary>> playlist_sidebar_renderer;

    friend bool operator==(const Sidebar&, const Sidebar&) = default;
    static json::Status json_decode(const json::Value& value, Sidebar& out);
};

using PlaylistTab = Tab<SectionList<ItemSection>>;

// Videos sent as an action on the reply rather than in the tab.
using ReceivedAction = ContinuationAction<YouTubeListItem>;

// The playlist "browse" reply. Unlike the channel page, a header that fails fails the page. Some
// replies leave the tab without content and send the videos in `onResponseReceivedActions`.
struct Playlist {
    // A missing value here does not by itself mean a playlist without videos;
    // on_response_received_actions has to be looked at too.
    std::optional<TwoColumnBrowseResults<PlaylistTab>> contents;
    std::optional<Header> header;
    std::optional<Sidebar> sidebar;
    // Three states are possible: no alerts member, an empty list, or a list with entries. Test the
    // optional before going through it.
    std::optional<std::vector<Alert>> alerts;
    ResponseContext response_context;
    json::SilentSkippingList<ReceivedAction> on_response_received_actions;

    friend bool operator==(const Playlist&, const Playlist&) = default;
    static json::Status json_decode(const json::Value& value, Playlist& out);
};

// The expected holds a whole Playlist or a json::Error, never both. Reading the value with * while
// it holds an error is undefined behaviour, so test it first.
std::expected<Playlist, json::Error> decode_playlist(json::DocumentText body);

} // namespace skelda::response::playlist
