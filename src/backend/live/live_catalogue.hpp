#pragma once

#include "library/backend.hpp"
#include "library/records.hpp"

#include <expected>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace ambro::backend::live {

// The first search page split by kind.
struct SearchItems {
    std::vector<Video> videos;
    std::vector<Playlist> playlists;
    std::vector<Channel> channels;
    friend bool operator==(const SearchItems&, const SearchItems&) = default;
};

// What the fetch worker uses of the InnerTube live backend besides the catalogue interface:
// `name` is the backend's mode label, `comments` and `popular_search` are its own.
class LiveCatalogue : public api::Backend {
public:
    virtual std::expected<SearchItems, api::BackendError> search_items(std::string_view query) = 0;
    virtual std::expected<api::PlaylistPage, api::BackendError> live_playlist(std::string_view playlist_id) = 0;
    // A new request begins: the calls for one request share a failed reply, the next asks again.
    virtual void begin_need() {}
};

// Builds one metadata-only live backend (the worker asks for at most two).
using LiveBackendFactory = std::function<std::expected<std::unique_ptr<LiveCatalogue>, api::BackendError>()>;

} // namespace ambro::backend::live
