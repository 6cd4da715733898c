#pragma once

#include "library/records.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ambro::api {

namespace feed_query {
struct Search {
    std::string query;
    friend bool operator==(const Search&, const Search&) = default;
};
struct Video {
    std::string video_id;
    friend bool operator==(const Video&, const Video&) = default;
};
struct Channel {
    std::string channel_id;
    friend bool operator==(const Channel&, const Channel&) = default;
};
struct Related {
    std::string video_id;
    friend bool operator==(const Related&, const Related&) = default;
};
struct Trending {
    friend bool operator==(const Trending&, const Trending&) = default;
};
struct SubscriptionFeed {
    std::vector<std::string> channel_ids;
    friend bool operator==(const SubscriptionFeed&, const SubscriptionFeed&) = default;
};
} // namespace feed_query

using FeedQuery = std::variant<feed_query::Search, feed_query::Video, feed_query::Channel, feed_query::Related,
                               feed_query::Trending, feed_query::SubscriptionFeed>;

// `Search("abc")`, `Trending`, `SubscriptionFeed(["a", "b"])`: the form worker notes show.
std::string debug_text(const FeedQuery& query);

namespace feed {
struct Videos {
    std::vector<ambro::Video> videos;
    friend bool operator==(const Videos&, const Videos&) = default;
};
struct Video {
    ambro::Video video;
    friend bool operator==(const Video&, const Video&) = default;
};
struct Channel {
    ambro::Channel channel;
    std::vector<ambro::Video> uploads;
    friend bool operator==(const Channel&, const Channel&) = default;
};
} // namespace feed

using Feed = std::variant<feed::Videos, feed::Video, feed::Channel>;

// What went wrong, in the terms a user is told it in.
enum class FailureKind : std::uint8_t { Unreachable, ServiceError, Unreadable };

// "Could not reach the service.", "The service answered with an error.", "The service's reply
// could not be read.": a failure as the pages say it; what the tools said goes to the log.
std::string_view failure_words(FailureKind kind);

// A backend failure; most messages are a context, ": " and a detail, for the log.
struct BackendError {
    std::string message;
    FailureKind kind = FailureKind::Unreachable;

    static BackendError with_context(std::string_view context, std::string_view detail,
                                     FailureKind kind = FailureKind::Unreachable);
    const std::string& text() const { return message; }
    friend bool operator==(const BackendError&, const BackendError&) = default;
};

struct StreamSource {
    std::string url;
    // Container extension and video codec, joined by "; ".
    std::string format;
    std::string quality;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool has_audio = false;
    std::uint8_t fps = 0;
    friend bool operator==(const StreamSource&, const StreamSource&) = default;
};

struct PlaylistPage {
    Playlist playlist;
    // The listed entries in playlist order; playlist.video_ids names exactly these.
    std::vector<ambro::Video> videos;
    friend bool operator==(const PlaylistPage&, const PlaylistPage&) = default;
};

// The first element of every list, then the second of every list that has one, and so on.
std::vector<ambro::Video> interleave(std::vector<std::vector<ambro::Video>> lists);

} // namespace ambro::api
