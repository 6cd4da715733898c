#pragma once

#include "library/vocabulary.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ambro {

struct Segment {
    SponsorCategory category = SponsorCategory::Sponsor;
    double start = 0.0;
    double end = 0.0;
    std::int64_t votes = 0;
    friend bool operator==(const Segment&, const Segment&) = default;
};

struct Comment {
    std::string author;
    std::string initials;
    std::string text;
    std::uint64_t likes = 0;
    std::string time_ago;
    bool pinned = false;
    bool hearted = false;
    std::uint32_t replies = 0;
    // A message of the service's set between the comments ("Some comments may be held for
    // review"): only `text` is filled.
    bool note = false;
    friend bool operator==(const Comment&, const Comment&) = default;
};

struct Video {
    std::string id;
    std::string title;
    std::optional<std::string> dearrow_title;
    std::string channel_id;
    std::string channel_name;
    std::string channel_seed;
    std::string channel_avatar_url;
    std::uint64_t views = 0;
    std::string published;
    std::uint32_t duration = 0;
    std::string description;
    std::uint64_t likes = 0;
    std::string seed;
    std::string thumbnail_url;
    std::string category;
    bool dearrow_thumb = false;
    std::vector<Segment> sponsor;
    std::vector<Comment> comments;
    // What the service counts, of which `comments` holds the first page; none when unknown.
    std::optional<std::uint64_t> comment_count;
    // The service's own words when the video takes no comments ("Comments are turned off.").
    std::optional<std::string> comments_turned_off;
    bool live = false;
    // A live stream's audience as the service words it; shown instead of the views.
    std::optional<std::string> watching_text;
    // The like count is hidden by the owner or not known: `likes` holds nothing to show.
    bool likes_hidden = false;
    // The channel's subscribers as the watch page counts them; none from lists.
    std::optional<std::uint64_t> channel_subscribers;
    // The record holds what the video's own page tells (description, like and comment counts),
    // not only what a list shows of it.
    bool from_watch_page = false;
    friend bool operator==(const Video&, const Video&) = default;
};

struct Channel {
    std::string id;
    std::string name;
    std::string handle;
    std::uint64_t subscribers = 0;
    bool verified = false;
    std::string description;
    std::string seed;
    std::string avatar_url;
    std::string banner_url;
    friend bool operator==(const Channel&, const Channel&) = default;
};

struct Playlist {
    std::string id;
    std::string title;
    std::string channel_id;
    std::string channel_name;
    std::string thumbnail_url;
    std::string seed;
    std::vector<std::string> video_ids;
    // As the service reports it; may exceed video_ids.size().
    std::uint64_t video_count = 0;
    friend bool operator==(const Playlist&, const Playlist&) = default;
};

struct LibrarySettings {
    std::string preferred_quality;
    // Keyed by the category's API key; a missing key counts as Skip.
    std::map<std::string, SponsorMode, std::less<>> sponsor_categories;
    bool sponsorblock = false;
    bool dearrow = false;
    bool dearrow_titles = false;
    bool dearrow_thumbnails = false;
    bool return_dislike = false;
    bool autoplay = false;
    bool show_comments = false;
    friend bool operator==(const LibrarySettings&, const LibrarySettings&) = default;
};

struct ServiceStatus {
    std::string text;
    bool live = false;
    friend bool operator==(const ServiceStatus&, const ServiceStatus&) = default;
};

// The search result kind of a filter chip.
enum class ResultKind : std::uint8_t { Videos, Playlists, Creators };

struct ResultKindFilter {
    bool video = true;
    bool playlist = true;
    bool creator = true;
    bool all = true;
    friend bool operator==(const ResultKindFilter&, const ResultKindFilter&) = default;
};

LibrarySettings default_settings();

// The settings field that a flag names.
bool& flag_field(LibrarySettings& settings, SettingFlag flag);
bool flag_value(const LibrarySettings& settings, SettingFlag flag);

// The stored mode of the category, ignoring the master switch; Skip when none is stored.
SponsorMode stored_sponsor_mode(const LibrarySettings& settings, SponsorCategory category);
// Disabled while the master switch is off; otherwise the stored mode.
SponsorMode sponsor_mode(const LibrarySettings& settings, SponsorCategory category);
bool sponsor_category_enabled(const LibrarySettings& settings, SponsorCategory category);
bool sponsor_category_skips(const LibrarySettings& settings, SponsorCategory category);
bool sponsor_category_shown(const LibrarySettings& settings, SponsorCategory category);
// Steps the stored mode Skip -> Show -> Disabled -> Skip whatever the master switch says.
void cycle_sponsor_mode(LibrarySettings& settings, SponsorCategory category);

// Record-style renderings for logs: the type name, then each field by name.
std::string debug_text(const Segment& segment);
std::string debug_text(const Comment& comment);
std::string debug_text(const Video& video);
std::string debug_text(const Channel& channel);

} // namespace ambro
