#pragma once

// The library as the shared document says it: rebuilt only by the document's projection.

#include "library/records.hpp"
#include "library/service_endpoints.hpp"
#include "library/vocabulary.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ambro {

struct LibraryProjection {
    // Channel ids, handles or channel links (see subscription_entry_for).
    std::vector<std::string> subscriptions;
    // Channel links in `subscriptions` start with this: the configured web host's canonical prefix.
    std::string channel_link_prefix = canonical_link_prefix(ServiceEndpoints{});
    std::vector<std::string> queue;
    LibrarySettings settings = default_settings();
    std::vector<std::string> likes;
    std::map<std::string, bool, std::less<>> comment_likes;

    friend bool operator==(const LibraryProjection&, const LibraryProjection&) = default;

    bool is_liked(std::string_view video_id) const;
    bool is_queued(std::string_view video_id) const;
    std::uint64_t like_count_with_own(const Video& video) const;
};

} // namespace ambro
