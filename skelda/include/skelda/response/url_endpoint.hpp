/*
 * Models link targets: a NavigationEndpoint holds one of five alternatives, whose payload records
 * carry the ids, URL or playback hints of the target. A page type can arrive by two routes, in the
 * music config inside the browse endpoint or in the command metadata beside it, and both end in
 * the same PageType. The alternatives define their schemas here, while the payload records just
 * declare their decoding. The last wrappers place a target one or two levels down for the places
 * that embed one.
 */
#pragma once

#include "skelda/response/continuation.hpp"

#include "json/decode.hpp"
#include "json/record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace skelda::response {

// Both fields of this type start as Unknown, so an unfilled record does not read as Artist, the
// enumerator with value 0.
enum class PageType : std::uint8_t { Artist, Album, Channel, Playlist, Podcast, Episode, Unknown };
// There is no Unknown here: an unset type reads as Video, the initial value in
// WatchEndpointConfig.
enum class MusicVideoType : std::uint8_t { Video, Track, Episode };

struct WatchEndpointConfig {
    MusicVideoType music_video_type = MusicVideoType::Video;

    friend bool operator==(const WatchEndpointConfig&, const WatchEndpointConfig&) = default;
    static json::Status json_decode(const json::Value& value, WatchEndpointConfig& out);
};

struct WatchEndpointConfigWrap {
    WatchEndpointConfig watch_endpoint_music_config;

    friend bool operator==(const WatchEndpointConfigWrap&, const WatchEndpointConfigWrap&) = default;
    static json::Status json_decode(const json::Value& value, WatchEndpointConfigWrap& out);
};

struct WatchEndpoint {
    std::string video_id;
    // An absent playlist is nullopt, which stays distinct from an id that is an empty string.
    std::optional<std::string> playlist_id;
    // Whole seconds, so 90 means 1:30. The initial 0 cannot be told from an explicit start at the
    // beginning.
    std::uint32_t start_time_seconds = 0;
    // Held by value rather than as an optional, so the video type can be read without a check;
    // left unfilled it gives Video.
    WatchEndpointConfigWrap watch_endpoint_music_supported_configs;

    friend bool operator==(const WatchEndpoint&, const WatchEndpoint&) = default;
    static json::Status json_decode(const json::Value& value, WatchEndpoint& out);
};

// Names a playlist alone; unlike WatchEndpoint it has no video id to start from.
struct WatchPlaylistEndpoint {
    std::string playlist_id;

    friend bool operator==(const WatchPlaylistEndpoint&, const WatchPlaylistEndpoint&) = default;
    static json::Status json_decode(const json::Value& value, WatchPlaylistEndpoint& out);
};

// The URL exactly as sent; whoever opens it checks the scheme.
struct UrlEndpoint {
    std::string url;

    friend bool operator==(const UrlEndpoint&, const UrlEndpoint&) = default;
    static json::Status json_decode(const json::Value& value, UrlEndpoint& out);
};

struct BrowseEndpointMusicConfig {
    PageType page_type = PageType::Unknown;

    friend bool operator==(const BrowseEndpointMusicConfig&, const BrowseEndpointMusicConfig&) = default;
    static json::Status json_decode(const json::Value& value, BrowseEndpointMusicConfig& out);
};

struct BrowseEndpointConfig {
    BrowseEndpointMusicConfig browse_endpoint_context_music_config;

    friend bool operator==(const BrowseEndpointConfig&, const BrowseEndpointConfig&) = default;
    static json::Status json_decode(const json::Value& value, BrowseEndpointConfig& out);
};

// Read as the raw form `BEp`; a playlist page's browse id loses its "VL" prefix.
struct BrowseEndpoint {
    // Can differ from what was sent: for a playlist page "VLPLabc" is stored as "PLabc".
    std::string browse_id;
    std::string params;
    // First route to a page type: browse_endpoint_context_music_config.page_type inside this
    // optional. Test the optional first, since nullopt and a present config with PageType::Unknown
    // are different states.
    std::optional<BrowseEndpointConfig> browse_endpoint_context_supported_configs;

    friend bool operator==(const BrowseEndpoint&, const BrowseEndpoint&) = default;
    static json::Status json_decode(const json::Value& value, BrowseEndpoint& out);
};

// Second route to a page type, reached from Browse::command_metadata through web_command_metadata.
struct WebCommandMetadata {
    PageType web_page_type = PageType::Unknown;

    friend bool operator==(const WebCommandMetadata&, const WebCommandMetadata&) = default;
    static json::Status json_decode(const json::Value& value, WebCommandMetadata& out);
};

struct CommandMetadata {
    WebCommandMetadata web_command_metadata;

    friend bool operator==(const CommandMetadata&, const CommandMetadata&) = default;
    static json::Status json_decode(const json::Value& value, CommandMetadata& out);
};

// A link target, tried in the declaration order of its alternatives. Their schemas stand here
// so that the tries can skip an alternative whose key the object lacks.
struct NavigationEndpoint {
    struct Watch {
        WatchEndpoint watch_endpoint;
        friend bool operator==(const Watch&, const Watch&) = default;
        static constexpr auto json_schema()
        {
            // Either key fills the same member, so {"reelWatchEndpoint": {...}} gives a Watch just
            // as "watchEndpoint" does, and the result does not record which key was sent.
            return json::variant_record<Watch>("NavigationEndpoint::Watch", json::required<&Watch::watch_endpoint>(
                                                                                "watchEndpoint", "reelWatchEndpoint"))
                .object_only();
        }
    };
    struct Browse {
        BrowseEndpoint browse_endpoint;
        // Extra information: metadata that is absent or fails to decode leaves this empty and the
        // link is still a Browse, whereas a failing browse_endpoint rejects the alternative.
        std::optional<CommandMetadata> command_metadata;
        friend bool operator==(const Browse&, const Browse&) = default;
        static constexpr auto json_schema()
        {
            return json::variant_record<Browse>("NavigationEndpoint::Browse",
                                                json::required<&Browse::browse_endpoint>("browseEndpoint"),
                                                json::defaulted_on_error<&Browse::command_metadata>("commandMetadata"))
                .object_only();
        }
    };
    struct Url {
        UrlEndpoint url_endpoint;
        friend bool operator==(const Url&, const Url&) = default;
        static constexpr auto json_schema()
        {
            return json::variant_record<Url>("NavigationEndpoint::Url",
                                             json::required<&Url::url_endpoint>("urlEndpoint"))
                .object_only();
        }
    };
    struct WatchPlaylist {
        WatchPlaylistEndpoint watch_playlist_endpoint;
        friend bool operator==(const WatchPlaylist&, const WatchPlaylist&) = default;
        static constexpr auto json_schema()
        {
            return json::variant_record<WatchPlaylist>(
                       "NavigationEndpoint::WatchPlaylist",
                       json::required<&WatchPlaylist::watch_playlist_endpoint>("watchPlaylistEndpoint"))
                .object_only();
        }
    };
    struct CreatePlaylist {
        // Carries no data of its own; that the key is there is the whole message.
        Empty create_playlist_endpoint;
        friend bool operator==(const CreatePlaylist&, const CreatePlaylist&) = default;
        static constexpr auto json_schema()
        {
            return json::variant_record<CreatePlaylist>(
                       "NavigationEndpoint::CreatePlaylist",
                       json::required<&CreatePlaylist::create_playlist_endpoint>("createPlaylistEndpoint"))
                .object_only();
        }
    };

    // Order matters: an object with both "watchEndpoint" and "browseEndpoint" becomes a Watch if
    // that decodes, since Watch is tried first. A default NavigationEndpoint also holds a Watch,
    // with an empty video id, so "no link" has to be expressed by an optional around it.
    // Reordering the alternatives changes both results.
    std::variant<Watch, Browse, Url, WatchPlaylist, CreatePlaylist> value;

    friend bool operator==(const NavigationEndpoint&, const NavigationEndpoint&) = default;
    static json::Status json_decode(const json::Value& value, NavigationEndpoint& out);
};

// For places that accept nothing but a browse target: no other alternative is tried, and there is
// no command metadata, which leaves the music config as the one source of a page type.
struct BrowseEndpointWrap {
    BrowseEndpoint browse_endpoint;

    friend bool operator==(const BrowseEndpointWrap&, const BrowseEndpointWrap&) = default;
    static json::Status json_decode(const json::Value& value, BrowseEndpointWrap& out);
};

struct OnTap {
    NavigationEndpoint innertube_command;

    friend bool operator==(const OnTap&, const OnTap&) = default;
    static json::Status json_decode(const json::Value& value, OnTap& out);
};

// The target is reached as on_tap.innertube_command.value.
struct OnTapWrap {
    OnTap on_tap;

    friend bool operator==(const OnTapWrap&, const OnTapWrap&) = default;
    static json::Status json_decode(const json::Value& value, OnTapWrap& out);
};

} // namespace skelda::response
