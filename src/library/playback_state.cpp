// How far a video was played in this run.

#include "library/playback_state.hpp"

#include <algorithm>

namespace ambro {

std::optional<float> PlaybackState::played_fraction(const Video& video) const
{
    auto played = played_to.find(video.id);
    if (played == played_to.end() || played->second <= 0 || video.duration == 0) return std::nullopt;
    return float(std::min(played->second / double(video.duration), 1.0));
}

} // namespace ambro
