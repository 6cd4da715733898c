/*
 * Holds the plain value records that lists of videos, playlists and channels are made of. Videos
 * and playlists share ChannelTag for their owner, while a channel listed as a result of its own is
 * a ChannelItem with more detail. Optional members keep an unknown value apart from a real zero or
 * an empty text. The records own their strings and vectors, so a copy is independent of its
 * source.
 */
#pragma once

#include "skelda/model/text_component.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace skelda::model {

// One sized variant of an image; the URL as the service sent it.
struct Thumbnail {
    std::string url;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    friend bool operator==(const Thumbnail&, const Thumbnail&) = default;
};

// The channel a video, playlist or comment belongs to.
struct ChannelTag {
    std::string id;
    std::string name;
    std::vector<Thumbnail> avatar;
    Verification verification = Verification::None;
    std::optional<std::uint64_t> subscriber_count;

    friend bool operator==(const ChannelTag&, const ChannelTag&) = default;
};

struct VideoItem {
    std::string id;
    std::string name;
    // Empty is not the same as 0 here, nor in view_count below; test for a value before doing
    // arithmetic or printing.
    std::optional<std::uint32_t> length;
    std::vector<Thumbnail> thumbnail;
    std::optional<ChannelTag> channel;
    std::optional<std::string> publish_date_txt;
    std::optional<std::uint64_t> view_count;
    bool is_live = false;
    bool is_short = false;
    bool is_upcoming = false;
    std::optional<std::string> short_description;

    friend bool operator==(const VideoItem&, const VideoItem&) = default;
};

struct PlaylistItem {
    std::string id;
    std::string name;
    std::vector<Thumbnail> thumbnail;
    std::optional<ChannelTag> channel;
    std::optional<std::uint64_t> video_count;

    friend bool operator==(const PlaylistItem&, const PlaylistItem&) = default;
};

struct ChannelItem {
    std::string id;
    std::string name;
    std::optional<std::string> handle;
    std::vector<Thumbnail> avatar;
    Verification verification = Verification::None;
    std::optional<std::uint64_t> subscriber_count;
    std::optional<std::uint64_t> video_count;
    // Unlike the optional in VideoItem, this can show a missing description only as empty text.
    std::string short_description;

    friend bool operator==(const ChannelItem&, const ChannelItem&) = default;
};

// One entry of a search page.
struct YouTubeItem {
    // A default YouTubeItem holds an empty VideoItem. Items of different kinds are unequal even
    // when id and name match.
    std::variant<VideoItem, PlaylistItem, ChannelItem> value;

    friend bool operator==(const YouTubeItem&, const YouTubeItem&) = default;
};

} // namespace skelda::model
