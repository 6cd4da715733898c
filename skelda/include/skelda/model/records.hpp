#pragma once

#include "skelda/model/items.hpp"
#include "skelda/model/paginator.hpp"
#include "skelda/model/text_component.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skelda::model {

struct Comment {
    std::string id;
    richtext::RichText text;
    std::optional<ChannelTag> author;
    std::string publish_date_txt;
    std::optional<std::uint32_t> like_count;
    std::uint32_t reply_count = 0;
    paginator::Paginator<Comment> replies;
    bool by_owner = false;
    bool pinned = false;
    bool hearted = false;
    // A message of the service's set between the comments: only `text` is filled.
    bool note = false;

    friend bool operator==(const Comment&, const Comment&) = default;
};

// The watch page of one video.
struct VideoDetails {
    std::string id;
    std::string name;
    richtext::RichText description;
    ChannelTag channel;
    std::optional<std::string> publish_date_txt;
    std::uint64_t view_count = 0;
    // The reply's own words for a live stream's audience ("10,226 watching now").
    std::optional<std::string> live_viewers_text;
    // None when the owner hides the count.
    std::optional<std::uint32_t> like_count;
    bool is_live = false;
    paginator::Paginator<VideoItem> recommended;
    // Top comments first, newest second: the first is the one callers page.
    paginator::Paginator<Comment> top_comments;
    paginator::Paginator<Comment> latest_comments;
    // The reply's own words when the video takes no comments ("Comments are turned off.").
    std::optional<std::string> comments_turned_off;

    friend bool operator==(const VideoDetails&, const VideoDetails&) = default;
};

template <class T>
struct Channel {
    std::string id;
    std::string name;
    std::optional<std::string> handle;
    std::optional<std::uint64_t> subscriber_count;
    std::vector<Thumbnail> avatar;
    Verification verification = Verification::None;
    std::string description;
    std::vector<std::string> tags;
    std::vector<Thumbnail> banner;
    T content;

    friend bool operator==(const Channel&, const Channel&) = default;
};

struct Playlist {
    std::string id;
    std::string name;
    std::vector<Thumbnail> thumbnail;
    std::optional<ChannelTag> channel;
    paginator::Paginator<VideoItem> videos;
    std::uint64_t video_count = 0;
    std::optional<richtext::RichText> description;

    friend bool operator==(const Playlist&, const Playlist&) = default;
};

struct SearchResult {
    paginator::Paginator<YouTubeItem> items;
    std::optional<std::string> corrected_query;
    std::optional<std::string> visitor_data;

    friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

} // namespace skelda::model
