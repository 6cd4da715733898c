#pragma once

// The model pieces a video's card and row read.

#include "library/model.hpp"

namespace ambro::screens {

// DeArrow settings, records and avatars, whether the video was watched last and how far it was played.
struct CardSources {
    const LibraryProjection& library;
    const FetchedData& fetched;
    const HistoryProjection& history;
    const PlaybackState& playback;
};

inline CardSources card_sources(const AmbroModel& model)
{
    return {model.library, model.fetched, model.history, model.playback};
}

} // namespace ambro::screens
