#pragma once

#include "library/feed.hpp"
#include "library/records.hpp"

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ambro::api {

// A catalogue of videos, channels, playlists, comments and streams. An implementation is used by
// one thread at a time and hands every result over by value.
class Backend {
public:
    virtual ~Backend() = default;

    virtual std::string_view name() const = 0;
    virtual std::expected<Feed, BackendError> search(std::string_view query) = 0;
    virtual std::expected<Feed, BackendError> video(std::string_view video_id) = 0;
    virtual std::expected<Feed, BackendError> channel(std::string_view channel_id) = 0;
    virtual std::expected<Feed, BackendError> related(std::string_view video_id) = 0;
    virtual std::expected<Feed, BackendError> trending() = 0;

    // Refuses with "this backend cannot resolve playlists".
    virtual std::expected<PlaylistPage, BackendError> playlist(std::string_view playlist_id);
    // No comments.
    virtual std::expected<std::vector<Comment>, BackendError> comments(std::string_view video_id);
    // A plain search for the seed.
    virtual std::expected<Feed, BackendError> popular_search(std::string_view seed);
    // Refuses with "this backend cannot resolve a playback source".
    virtual std::expected<StreamSource, BackendError> resolve_stream(std::string_view video_id);
    // The uploads of every channel that gives some, interleaved; per-channel failures are skipped.
    virtual std::expected<Feed, BackendError> subscription_feed(std::span<const std::string> channel_ids);
    // Dispatches the query to the operation of its kind.
    virtual std::expected<Feed, BackendError> feed(FeedQuery query);

protected:
    Backend() = default;
    Backend(const Backend&) = default;
    Backend& operator=(const Backend&) = default;
};

} // namespace ambro::api
