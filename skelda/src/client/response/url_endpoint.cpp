/*
 * Decodes the navigation targets found in responses: videos, playlists, web addresses and browse
 * pages, with the commands that wrap them. Most decoders pass the value to a constant schema and
 * return its status; BrowseEndpoint also adjusts the id it has just read. Two private codecs
 * translate page and video type names into enumerators, and the fields using them take a default
 * when the name cannot be read. link_of later turns a decoded NavigationEndpoint into a model
 * link.
 */
#include "skelda/response/url_endpoint.hpp"

#include "json/enums.hpp"
#include "json/record.hpp"

namespace skelda::response {
namespace {

// Maps the page type names of both the music and the web configuration to one enum, so
// BrowseEndpointMusicConfig and WebCommandMetadata can share it.
struct PageTypeCodec {
    static json::Status decode(const json::Value& value, PageType& out)
    {
        // Several names may lead to one enumerator: the audiobook artist counts as Artist, an
        // audiobook as Album, and both the user channel and the web channel as Channel. Code after
        // decoding can no longer tell such names apart.
        static constexpr auto schema =
            json::unit_enum<PageType>("PageType", json::unit<PageType::Artist>("MUSIC_PAGE_TYPE_ARTIST"),
                                      json::unit<PageType::Artist>("MUSIC_PAGE_TYPE_AUDIOBOOK_ARTIST"),
                                      json::unit<PageType::Album>("MUSIC_PAGE_TYPE_ALBUM"),
                                      json::unit<PageType::Album>("MUSIC_PAGE_TYPE_AUDIOBOOK"),
                                      json::unit<PageType::Channel>("MUSIC_PAGE_TYPE_USER_CHANNEL"),
                                      json::unit<PageType::Channel>("WEB_PAGE_TYPE_CHANNEL"),
                                      json::unit<PageType::Playlist>("MUSIC_PAGE_TYPE_PLAYLIST"),
                                      json::unit<PageType::Playlist>("WEB_PAGE_TYPE_PLAYLIST"),
                                      json::unit<PageType::Podcast>("MUSIC_PAGE_TYPE_PODCAST_SHOW_DETAIL_PAGE"),
                                      json::unit<PageType::Episode>("MUSIC_PAGE_TYPE_NON_MUSIC_AUDIO_TRACK_PAGE"),
                                      json::unit<PageType::Unknown>("Unknown"));
        return schema.decode(value, out);
    }
};

struct MusicVideoTypeCodec {
    static json::Status decode(const json::Value& value, MusicVideoType& out)
    {
        // "MUSIC_VIDEO_TYPE_OMV" and "MUSIC_VIDEO_TYPE_UGC" both become Video, while
        // "MUSIC_VIDEO_TYPE_ATV" becomes Track. A name outside this list is an error here, which
        // WatchEndpointConfig absorbs.
        static constexpr auto schema =
            json::unit_enum<MusicVideoType>("MusicVideoType", json::unit<MusicVideoType::Video>("MUSIC_VIDEO_TYPE_OMV"),
                                            json::unit<MusicVideoType::Video>("MUSIC_VIDEO_TYPE_UGC"),
                                            json::unit<MusicVideoType::Track>("MUSIC_VIDEO_TYPE_ATV"),
                                            json::unit<MusicVideoType::Episode>("MUSIC_VIDEO_TYPE_PODCAST_EPISODE"));
        return schema.decode(value, out);
    }
};

} // namespace

json::Status WatchEndpointConfig::json_decode(const json::Value& value, WatchEndpointConfig& out)
{
    // An unlisted type name leaves the default in music_video_type instead of failing the watch
    // endpoint around it.
    static constexpr auto schema = json::record<WatchEndpointConfig>(
        "WatchEndpointConfig",
        json::defaulted_on_error<&WatchEndpointConfig::music_video_type, MusicVideoTypeCodec>("musicVideoType"));
    return schema.decode(value, out);
}

json::Status WatchEndpointConfigWrap::json_decode(const json::Value& value, WatchEndpointConfigWrap& out)
{
    static constexpr auto schema = json::record<WatchEndpointConfigWrap>(
        "WatchEndpointConfigWrap",
        json::required<&WatchEndpointConfigWrap::watch_endpoint_music_config>("watchEndpointMusicConfig"));
    return schema.decode(value, out);
}

json::Status WatchEndpoint::json_decode(const json::Value& value, WatchEndpoint& out)
{
    // Only the video id is required. The playlist id keeps its absence visible, while the start
    // time and the music configs fall back to defaults, so a plain link needs just "videoId".
    static constexpr auto schema = json::record<WatchEndpoint>(
        "WatchEndpoint", json::required<&WatchEndpoint::video_id>("videoId"),
        json::optional<&WatchEndpoint::playlist_id>("playlistId"),
        json::defaulted<&WatchEndpoint::start_time_seconds>("startTimeSeconds"),
        json::defaulted<&WatchEndpoint::watch_endpoint_music_supported_configs>("watchEndpointMusicSupportedConfigs"));
    return schema.decode(value, out);
}

json::Status WatchPlaylistEndpoint::json_decode(const json::Value& value, WatchPlaylistEndpoint& out)
{
    static constexpr auto schema = json::record<WatchPlaylistEndpoint>(
        "WatchPlaylistEndpoint", json::required<&WatchPlaylistEndpoint::playlist_id>("playlistId"));
    return schema.decode(value, out);
}

json::Status UrlEndpoint::json_decode(const json::Value& value, UrlEndpoint& out)
{
    static constexpr auto schema = json::record<UrlEndpoint>("UrlEndpoint", json::required<&UrlEndpoint::url>("url"));
    return schema.decode(value, out);
}

json::Status BrowseEndpointMusicConfig::json_decode(const json::Value& value, BrowseEndpointMusicConfig& out)
{
    // As a default replaces an unlisted page type, a new name in a response does not cost the
    // whole browse endpoint.
    static constexpr auto schema = json::record<BrowseEndpointMusicConfig>(
        "BrowseEndpointMusicConfig",
        json::defaulted_on_error<&BrowseEndpointMusicConfig::page_type, PageTypeCodec>("pageType"));
    return schema.decode(value, out);
}

json::Status BrowseEndpointConfig::json_decode(const json::Value& value, BrowseEndpointConfig& out)
{
    static constexpr auto schema = json::record<BrowseEndpointConfig>(
        "BrowseEndpointConfig", json::required<&BrowseEndpointConfig::browse_endpoint_context_music_config>(
                                    "browseEndpointContextMusicConfig"));
    return schema.decode(value, out);
}

json::Status BrowseEndpoint::json_decode(const json::Value& value, BrowseEndpoint& out)
{
    // The configs are optional, not defaulted, so both link_of and the check below must test for
    // their presence before reading the page type.
    static constexpr auto schema =
        json::record<BrowseEndpoint>("BEp", json::required<&BrowseEndpoint::browse_id>("browseId"),
                                     json::defaulted<&BrowseEndpoint::params>("params"),
                                     json::optional<&BrowseEndpoint::browse_endpoint_context_supported_configs>(
                                         "browseEndpointContextSupportedConfigs"));
    // The id and the page type have to be in out before the prefix is looked at; a failed decode
    // returns with no adjustment.
    if (auto status = schema.decode(value, out); !status) return status;
    // The page type decides, not the prefix alone: a channel id may start with "VL" too.
    const auto& configs = out.browse_endpoint_context_supported_configs;
    // The config has to be present and say Playlist. Then "VLPL12" becomes "PL12"; with a Channel
    // type or without configs, "VLPL12" stays as received.
    if (configs && configs->browse_endpoint_context_music_config.page_type == PageType::Playlist &&
        out.browse_id.starts_with("VL")) {
        // Exactly one two-character prefix goes: "VLVL1" would become "VL1".
        out.browse_id.erase(0, 2);
    }
    return {};
}

json::Status WebCommandMetadata::json_decode(const json::Value& value, WebCommandMetadata& out)
{
    // An unlisted name ends as the default here too, so the command metadata around it stays
    // usable.
    static constexpr auto schema = json::record<WebCommandMetadata>(
        "WebCommandMetadata",
        json::defaulted_on_error<&WebCommandMetadata::web_page_type, PageTypeCodec>("webPageType"));
    return schema.decode(value, out);
}

json::Status CommandMetadata::json_decode(const json::Value& value, CommandMetadata& out)
{
    static constexpr auto schema = json::record<CommandMetadata>(
        "CommandMetadata", json::required<&CommandMetadata::web_command_metadata>("webCommandMetadata"));
    return schema.decode(value, out);
}

json::Status NavigationEndpoint::json_decode(const json::Value& value, NavigationEndpoint& out)
{
    // No key is named, so the alternative is found from the content of the object rather than from
    // a tag. Its type is what link_of branches on.
    static constexpr auto schema = json::untagged<&NavigationEndpoint::value>("NavigationEndpoint");
    return schema.decode(value, out);
}

json::Status BrowseEndpointWrap::json_decode(const json::Value& value, BrowseEndpointWrap& out)
{
    static constexpr auto schema = json::record<BrowseEndpointWrap>(
        "BrowseEndpointWrap", json::required<&BrowseEndpointWrap::browse_endpoint>("browseEndpoint"));
    return schema.decode(value, out);
}

json::Status OnTap::json_decode(const json::Value& value, OnTap& out)
{
    static constexpr auto schema =
        json::record<OnTap>("OnTap", json::required<&OnTap::innertube_command>("innertubeCommand"));
    return schema.decode(value, out);
}

json::Status OnTapWrap::json_decode(const json::Value& value, OnTapWrap& out)
{
    // The full path to the command is onTap, then innertubeCommand, with both keys required in
    // turn.
    static constexpr auto schema = json::record<OnTapWrap>("OnTapWrap", json::required<&OnTapWrap::on_tap>("onTap"));
    return schema.decode(value, out);
}

} // namespace skelda::response
