#pragma once

// The catalogue of the library that the platform's search queries: videos, creators, playlists
// and watch history, each hit opening its item through the action tree.

#include "library/model.hpp"

#include "kesto_actions/search_catalog.hpp"

namespace ambro {

inline constexpr std::uint8_t video_icon = 74;
inline constexpr std::uint8_t creator_icon = 4;
inline constexpr std::uint8_t playlist_icon = 64;
inline constexpr std::uint8_t history_icon = 60;

kesto_actions::search::SearchCatalog index_search_entries(const LibraryProjection& library, const FetchedData& fetched,
                                                          const HistoryProjection& history);

} // namespace ambro
