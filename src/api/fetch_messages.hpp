#pragma once

#include "library/records.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ambro::api {

namespace fetch_request {
// Only the services whose switch is on are asked: a service that is off never learns what is watched.
struct Enrich {
    std::string video_id;
    bool segments = false;
    bool branding = false;
    bool dislikes = false;
    friend bool operator==(const Enrich&, const Enrich&) = default;
};
struct Search {
    std::string query;
    friend bool operator==(const Search&, const Search&) = default;
};
struct Trending {
    friend bool operator==(const Trending&, const Trending&) = default;
};
struct OpenVideo {
    std::string video_id;
    friend bool operator==(const OpenVideo&, const OpenVideo&) = default;
};
struct Channel {
    std::string channel_id;
    friend bool operator==(const Channel&, const Channel&) = default;
};
struct Playlist {
    std::string playlist_id;
    friend bool operator==(const Playlist&, const Playlist&) = default;
};
struct ResolveStream {
    std::string video_id;
    friend bool operator==(const ResolveStream&, const ResolveStream&) = default;
};
// What a video the user holds is (title, channel, length, picture), for its row: none of the watch
// page's related videos or comments.
struct VideoInfo {
    std::string video_id;
    friend bool operator==(const VideoInfo&, const VideoInfo&) = default;
};
} // namespace fetch_request

// What the application asks of the fetch worker.
using FetchRequest = std::variant<fetch_request::Enrich, fetch_request::Search, fetch_request::Trending,
                                  fetch_request::OpenVideo, fetch_request::Channel, fetch_request::Playlist,
                                  fetch_request::ResolveStream, fetch_request::VideoInfo>;

namespace fetch_event {
struct Segments {
    std::string video_id;
    std::vector<Segment> segments;
    friend bool operator==(const Segments&, const Segments&) = default;
};
struct Branding {
    std::string video_id;
    std::optional<std::string> title;
    std::optional<std::string> thumbnail_url;
    friend bool operator==(const Branding&, const Branding&) = default;
};
struct Dislikes {
    std::string video_id;
    std::uint64_t dislikes = 0;
    friend bool operator==(const Dislikes&, const Dislikes&) = default;
};
struct SearchResults {
    std::string query;
    std::vector<Video> videos;
    std::vector<ambro::Channel> channels;
    std::vector<ambro::Playlist> playlists;
    friend bool operator==(const SearchResults&, const SearchResults&) = default;
};
struct Playlist {
    std::vector<Video> videos;
    ambro::Playlist playlist;
    friend bool operator==(const Playlist&, const Playlist&) = default;
};
struct Trending {
    std::vector<Video> videos;
    friend bool operator==(const Trending&, const Trending&) = default;
};
struct VideoDetails {
    // May be empty.
    std::vector<Video> related;
    Video video;
    friend bool operator==(const VideoDetails&, const VideoDetails&) = default;
};
struct Comments {
    std::string video_id;
    // Never empty.
    std::vector<Comment> comments;
    friend bool operator==(const Comments&, const Comments&) = default;
};
struct ChannelPage {
    std::vector<Video> uploads;
    ambro::Channel channel;
    // The id the request named, which may be a handle or link where the channel's own is an id.
    std::string requested_id;
    friend bool operator==(const ChannelPage&, const ChannelPage&) = default;
};
// The connection line the application shows.
struct Status {
    std::string text;
    bool live = false;
    friend bool operator==(const Status&, const Status&) = default;
};
struct Stream {
    std::string video_id;
    std::string url;
    // The quality label.
    std::string label;
    bool has_audio = false;
    friend bool operator==(const Stream&, const Stream&) = default;
};
// Every backend asked failed: the page shows the reason instead of an empty answer.
struct SearchFailed {
    std::string query;
    std::string reason;
    friend bool operator==(const SearchFailed&, const SearchFailed&) = default;
};
struct TrendingFailed {
    std::string reason;
    friend bool operator==(const TrendingFailed&, const TrendingFailed&) = default;
};
// No backend found a playable stream for the video.
struct StreamFailed {
    std::string video_id;
    // No stream source answered at all, rather than none offering a playable stream.
    bool unreachable = false;
    friend bool operator==(const StreamFailed&, const StreamFailed&) = default;
};
struct VideoFailed {
    std::string video_id;
    std::string reason;
    friend bool operator==(const VideoFailed&, const VideoFailed&) = default;
};
struct PlaylistFailed {
    std::string playlist_id;
    std::string reason;
    friend bool operator==(const PlaylistFailed&, const PlaylistFailed&) = default;
};
// Answers to `Channel` and `VideoInfo` that found nothing, with the id as the request named it.
struct ChannelFailed {
    std::string channel_id;
    std::string reason;
    friend bool operator==(const ChannelFailed&, const ChannelFailed&) = default;
};
struct VideoInfoFailed {
    std::string video_id;
    std::string reason;
    friend bool operator==(const VideoInfoFailed&, const VideoInfoFailed&) = default;
};
// A diagnostic line the application logs.
struct Note {
    std::string text;
    friend bool operator==(const Note&, const Note&) = default;
};
} // namespace fetch_event

// What the fetch worker answers.
using FetchEvent = std::variant<fetch_event::Segments, fetch_event::Branding, fetch_event::Dislikes,
                                fetch_event::SearchResults, fetch_event::Playlist, fetch_event::Trending,
                                fetch_event::VideoDetails, fetch_event::Comments, fetch_event::ChannelPage,
                                fetch_event::Status, fetch_event::Stream, fetch_event::Note, fetch_event::SearchFailed,
                                fetch_event::TrendingFailed, fetch_event::PlaylistFailed, fetch_event::ChannelFailed,
                                fetch_event::VideoInfoFailed, fetch_event::VideoFailed, fetch_event::StreamFailed>;

} // namespace ambro::api
