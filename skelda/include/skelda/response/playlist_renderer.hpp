/*
 * Defines the renderer forms of list entries: a video within a playlist, a playlist, and a
 * channel. Each is a flat record of an id, a title and display data, with optional marking what an
 * entry may lack. Counts and details are often display strings, so turning them into numbers is
 * left to the code that reads these records.
 */
#pragma once

#include "skelda/model/text_component.hpp"
#include "skelda/response/badge.hpp"
#include "skelda/response/thumbnail.hpp"
#include "skelda/response/video_renderer.hpp"

#include "json/decode.hpp"
#include "json/lists.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skelda::response {

// One video as an entry of a playlist page.
struct PlaylistVideoRenderer {
    std::string video_id;
    Thumbnails thumbnail;
    std::string title;
    std::optional<model::TextComponent> short_byline_text;
    // nullopt means that no length was given, which differs from a length of 0. Do not replace it
    // with 0 before that difference has been used.
    std::optional<std::uint32_t> length_seconds;
    std::vector<std::string> video_info;
    json::SilentSkippingList<TimeOverlay> thumbnail_overlays;
    std::optional<UpcomingEventData> upcoming_event_data;

    friend bool operator==(const PlaylistVideoRenderer&, const PlaylistVideoRenderer&) = default;
    static json::Status json_decode(const json::Value& value, PlaylistVideoRenderer& out);
};

// A playlist as a search result or grid entry.
struct PlaylistRenderer {
    std::string playlist_id;
    std::string title;
    std::optional<Thumbnails> thumbnail;
    // Two fields can carry images: thumbnail is one set, thumbnails is a list of sets. Either may
    // be absent, and the list may be present but empty, so a reader needs a fallback for each
    // case.
    std::optional<std::vector<Thumbnails>> thumbnails;
    std::optional<std::uint64_t> video_count;
    // The text form of a count beside the numeric video_count. They are separate optionals, and
    // one can be set without the other.
    std::optional<std::string> video_count_short_text;
    std::optional<model::TextComponent> short_byline_text;
    json::SilentSkippingList<ChannelBadge> owner_badges;

    friend bool operator==(const PlaylistRenderer&, const PlaylistRenderer&) = default;
    static json::Status json_decode(const json::Value& value, PlaylistRenderer& out);
};

// A channel as a search result.
struct ChannelRenderer {
    std::string channel_id;
    std::string title;
    Thumbnails thumbnail;
    // Not optional, so an empty string is the only sign here that a channel has no description.
    std::string description_snippet;
    std::optional<std::string> video_count_text;
    std::optional<std::string> subscriber_count_text;
    json::SilentSkippingList<ChannelBadge> owner_badges;

    friend bool operator==(const ChannelRenderer&, const ChannelRenderer&) = default;
    static json::Status json_decode(const json::Value& value, ChannelRenderer& out);
};

} // namespace skelda::response
