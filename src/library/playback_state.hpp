#pragma once

// Where playback stands, and how far each video was played in this run.

#include "library/records.hpp"

#include <map>
#include <optional>
#include <string>

namespace ambro {

struct PlaybackState {
    double position = 0.0;
    bool playing = false;
    // How far each video was played in this run, in seconds: what its cards' progress bars show.
    std::map<std::string, double, std::less<>> played_to;

    friend bool operator==(const PlaybackState&, const PlaybackState&) = default;

    // The part of the video played in this run, 0 to 1; none for a video never played or of unknown length.
    std::optional<float> played_fraction(const Video& video) const;
};

} // namespace ambro
