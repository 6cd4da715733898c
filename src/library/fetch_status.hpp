#pragma once

// How the asks of the service stand: what is loading and why the last asks failed.

#include "library/page_loads.hpp"
#include "library/records.hpp"

#include <map>
#include <optional>
#include <string>

namespace ambro {

struct FetchStatus {
    ServiceStatus status{"sample data", false};
    std::optional<std::string> trending_error;
    std::optional<std::string> search_error;
    // Playlists and watch pages asked of the service: outstanding, or why their last ask failed.
    PageLoads playlist_loads;
    PageLoads video_loads;
    // Why the service could not describe a held video, or a subscribed channel (by the id or
    // entry it was asked for); a row without a record shows it instead of loading.
    std::map<std::string, std::string, std::less<>> video_errors;
    std::map<std::string, std::string, std::less<>> channel_errors;
    // The subscribed channels' uploads are still being asked for.
    bool subscriptions_loading = false;
    bool trending_loading = false;
    bool search_loading = false;

    friend bool operator==(const FetchStatus&, const FetchStatus&) = default;
};

} // namespace ambro
