/*
 * Decodes a playlist reply from JSON into Playlist, along with the small wrapper types around its
 * video list, thumbnails and sidebar. Each wrapper states its keys in a static constexpr schema
 * and hands the work to it, so the nesting of the types follows the nesting of the JSON.
 * decode_playlist takes a whole document and ends in Playlist::json_decode. That method runs its
 * schema first, then reads the received actions by hand, and last refuses a reply in which no part
 * of a playlist turned up.
 */
#include "skelda/response/playlist.hpp"

#include "client/response/alert_list.hpp"
#include "client/response/text_codecs.hpp"

#include "json/document.hpp"
#include "json/record.hpp"

namespace skelda::response::playlist {

json::Status PlaylistVideoListRenderer::json_decode(const json::Value& value, PlaylistVideoListRenderer& out)
{
    // Two keys fill the one member, so a list sent as `richGridRenderer` ends up in the same place
    // as one sent as `playlistVideoListRenderer`.
    static constexpr auto schema = json::record<PlaylistVideoListRenderer>(
        "PlaylistVideoListRenderer", json::required<&PlaylistVideoListRenderer::playlist_video_list_renderer>(
                                         "playlistVideoListRenderer", "richGridRenderer"));
    return schema.decode(value, out);
}

json::Status ItemSection::json_decode(const json::Value& value, ItemSection& out)
{
    static constexpr auto schema = json::record<ItemSection>(
        "ItemSection", json::required<&ItemSection::item_section_renderer>("itemSectionRenderer"));
    return schema.decode(value, out);
}

json::Status PlaylistThumbnailRenderer::json_decode(const json::Value& value, PlaylistThumbnailRenderer& out)
{
    static constexpr auto schema = json::record<PlaylistThumbnailRenderer>(
        "PlaylistThumbnailRenderer", json::required<&PlaylistThumbnailRenderer::playlist_video_thumbnail_renderer>(
                                         "playlistVideoThumbnailRenderer", "playlistCustomThumbnailRenderer"));
    return schema.decode(value, out);
}

json::Status SidebarPrimaryInfoRenderer::json_decode(const json::Value& value, SidebarPrimaryInfoRenderer& out)
{
    // The description becomes one component per run, while each entry of `stats` is joined into a
    // single string: an entry with the runs "12" and " videos" is stored as "12 videos".
    static constexpr auto schema = json::record<SidebarPrimaryInfoRenderer>(
        "SidebarPrimaryInfoRenderer",
        json::optional<&SidebarPrimaryInfoRenderer::description, RunComponents>("description"),
        json::required<&SidebarPrimaryInfoRenderer::thumbnail_renderer>("thumbnailRenderer"),
        json::required<&SidebarPrimaryInfoRenderer::stats, JoinedTextList>("stats"));
    return schema.decode(value, out);
}

json::Status SidebarItemPrimary::json_decode(const json::Value& value, SidebarItemPrimary& out)
{
    static constexpr auto schema = json::record<SidebarItemPrimary>(
        "SidebarItemPrimary", json::required<&SidebarItemPrimary::playlist_sidebar_primary_info_renderer>(
                                  "playlistSidebarPrimaryInfoRenderer"));
    return schema.decode(value, out);
}

json::Status Sidebar::json_decode(const json::Value& value, Sidebar& out)
{
    static constexpr auto schema = json::record<Sidebar>(
        "Sidebar", json::required<&Sidebar::playlist_sidebar_renderer>("playlistSidebarRenderer"));
    return schema.decode(value, out);
}

json::Status Playlist::json_decode(const json::Value& value, Playlist& out)
{
    static constexpr auto schema = json::record<Playlist>(
        "Playlist", json::optional<&Playlist::contents>("contents"), json::optional<&Playlist::header>("header"),
        json::optional<&Playlist::sidebar>("sidebar"), json::defaulted<&Playlist::alerts, AlertList>("alerts"),
        json::defaulted<&Playlist::response_context>("responseContext"));
    // The schema's error goes out unchanged, before the actions are looked at.
    if (auto status = schema.decode(value, out); !status) return status;
    if (value.kind() == json::Kind::object) {
        for (json::Member member : value.members()) {
            if (member.key != "onResponseReceivedActions") continue;
            // Decoding into a local list keeps a bad `onResponseReceivedActions` from failing the
            // reply or touching `out`. If the key occurs twice, the last value that decodes wins.
            json::SilentSkippingList<ReceivedAction> actions;
            if (json::decode_into(member.value, actions)) out.on_response_received_actions = std::move(actions);
        }
    }
    // A reply with nothing of a playlist (a bare `responseContext`, or some other reply) is no
    // empty playlist.
    if (!out.contents && !out.header && !out.sidebar && !out.alerts && out.on_response_received_actions.items.empty()) {
        // The error names `contents`, though a header, a sidebar, alerts or one received action
        // would each have been enough.
        return std::unexpected(json::missing_field("contents"));
    }
    return {};
}

std::expected<Playlist, json::Error> decode_playlist(json::DocumentText body)
{
    return json::decode_document<Playlist>(body);
}

} // namespace skelda::response::playlist
