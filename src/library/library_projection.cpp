// The library projection's lookups.

#include "library/library_projection.hpp"

#include "library/record_lookup.hpp"

#include <limits>

namespace ambro {

bool LibraryProjection::is_liked(std::string_view video_id) const { return record_lookup::contains(likes, video_id); }

bool LibraryProjection::is_queued(std::string_view video_id) const { return record_lookup::contains(queue, video_id); }

std::uint64_t LibraryProjection::like_count_with_own(const Video& video) const
{
    // A video liked here counts one more than its record says: 41 becomes 42. A count already at
    // the largest value is returned unchanged, since adding one would wrap to 0.
    if (!is_liked(video.id) || video.likes == std::numeric_limits<std::uint64_t>::max()) return video.likes;
    return video.likes + 1;
}

} // namespace ambro
