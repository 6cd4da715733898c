/*
 * Models the reply for a channel page and declares decode_channel, which turns a body into a
 * Channel or a JSON error. Videos and other entries sit under contents, where each tab wraps a
 * renderer that holds the lists and the tab's endpoint. The channel's own title, id and
 * description come from metadata, and its tags from microformat. These parts are optional and
 * separate, so a caller has to test each one before reading it.
 */
#pragma once

#include "skelda/response/badge.hpp"
#include "skelda/response/channel_header.hpp"
#include "skelda/response/containers.hpp"
#include "skelda/response/error_body.hpp"
#include "skelda/response/video_item.hpp"

#include "json/decode.hpp"
#include "json/document_text.hpp"
#include "json/error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skelda::response::channel {

// A tab's lists; either one that fails to decode is left out.
struct TabContent {
    // The two lists are independent: both, one or neither may be set, so a reader has to try each.
    std::optional<YouTubeListRenderer> section_list_renderer;
    std::optional<YouTubeListRenderer> rich_grid_renderer;

    friend bool operator==(const TabContent&, const TabContent&) = default;
    static json::Status json_decode(const json::Value& value, TabContent& out);
};

struct ChannelTabWebCommandMetadata {
    // Reached from a tab as endpoint->command_metadata.web_command_metadata.url; the levels
    // between only mirror the JSON.
    std::string url;

    friend bool operator==(const ChannelTabWebCommandMetadata&, const ChannelTabWebCommandMetadata&) = default;
    static json::Status json_decode(const json::Value& value, ChannelTabWebCommandMetadata& out);
};

struct ChannelTabCommandMetadata {
    ChannelTabWebCommandMetadata web_command_metadata;

    friend bool operator==(const ChannelTabCommandMetadata&, const ChannelTabCommandMetadata&) = default;
    static json::Status json_decode(const json::Value& value, ChannelTabCommandMetadata& out);
};

struct ChannelTabEndpoint {
    ChannelTabCommandMetadata command_metadata;

    friend bool operator==(const ChannelTabEndpoint&, const ChannelTabEndpoint&) = default;
    static json::Status json_decode(const json::Value& value, ChannelTabEndpoint& out);
};

struct TabRenderer {
    // Always present as an object, so an empty tab shows as two unset lists and not as missing
    // content.
    TabContent content;
    // Test this before following the chain to the tab's URL, since dereferencing an empty optional
    // is undefined behaviour.
    std::optional<ChannelTabEndpoint> endpoint;

    friend bool operator==(const TabRenderer&, const TabRenderer&) = default;
    static json::Status json_decode(const json::Value& value, TabRenderer& out);
};

struct TabRendererWrap {
    TabRenderer tab_renderer;

    friend bool operator==(const TabRendererWrap&, const TabRendererWrap&) = default;
    static json::Status json_decode(const json::Value& value, TabRendererWrap& out);
};

struct ChannelMetadataRenderer {
    std::string title;
    std::string external_id;
    std::string description;
    // Has a separate state for absence, which the plain strings above lack: there, missing and
    // empty look alike.
    std::optional<std::string> vanity_channel_url;

    friend bool operator==(const ChannelMetadataRenderer&, const ChannelMetadataRenderer&) = default;
    static json::Status json_decode(const json::Value& value, ChannelMetadataRenderer& out);
};

struct Metadata {
    ChannelMetadataRenderer channel_metadata_renderer;

    friend bool operator==(const Metadata&, const Metadata&) = default;
    static json::Status json_decode(const json::Value& value, Metadata& out);
};

struct MicroformatDataRenderer {
    std::vector<std::string> tags;

    friend bool operator==(const MicroformatDataRenderer&, const MicroformatDataRenderer&) = default;
    static json::Status json_decode(const json::Value& value, MicroformatDataRenderer& out);
};

struct Microformat {
    MicroformatDataRenderer microformat_data_renderer;

    friend bool operator==(const Microformat&, const Microformat&) = default;
    static json::Status json_decode(const json::Value& value, Microformat& out);
};

// The channel "browse" reply; the header and alerts are decoration and never fail it.
struct Channel {
    std::optional<Header> header;
    std::optional<TwoColumnBrowseResults<TabRendererWrap>> contents;
    std::optional<Metadata> metadata;
    std::optional<Microformat> microformat;
    // No alert can appear as an unset optional or as an empty vector, so check both before taking
    // the first.
    std::optional<std::vector<Alert>> alerts;
    ResponseContext response_context;

    friend bool operator==(const Channel&, const Channel&) = default;
    static json::Status json_decode(const json::Value& value, Channel& out);
};

// A returned Channel means the body decoded, not that it has content: check contents and metadata
// before use. On failure the json::Error takes the record's place, so no half-filled Channel
// reaches the caller.
std::expected<Channel, json::Error> decode_channel(json::DocumentText body);

} // namespace skelda::response::channel
