#pragma once

// The in-memory model: one piece per owner, each written by one part of the application.

#include "library/fetch_status.hpp"
#include "library/fetched_data.hpp"
#include "library/history_projection.hpp"
#include "library/library_projection.hpp"
#include "library/playback_state.hpp"
#include "library/records.hpp"
#include "library/screen_state.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ambro {

// Plain owned data used on the UI thread only. Each piece has one writer: the library is the
// shared document's projection, the history the history store's; what fetches brought and how
// they stand belong to the fetch results, the screen to navigation, playback to the player.
struct AmbroModel {
    LibraryProjection library;
    HistoryProjection history;
    FetchedData fetched;
    FetchStatus fetch_status;
    ScreenState screen;
    PlaybackState playback;

    friend bool operator==(const AmbroModel&, const AmbroModel&) = default;
};

AmbroModel empty_model();

// The first entry naming the channel (`subscription_entries_for`): by the key of its id or,
// for a known channel, of its handle, in whatever form (`channel_reference_key`).
std::optional<std::string_view> subscription_entry_for(const LibraryProjection& library, const FetchedData& fetched,
                                                       std::string_view channel_id);
bool is_subscribed(const LibraryProjection& library, const FetchedData& fetched, std::string_view channel_id);
// The known videos of subscribed channels, in list order.
std::vector<const Video*> subscription_videos(const LibraryProjection& library, const FetchedData& fetched);
// The known videos of the history, newest first.
std::vector<const Video*> history_videos(const HistoryProjection& history, const FetchedData& fetched);
// The DeArrow thumbnail when the settings ask for it and one is known, else the video's own.
std::string_view display_thumbnail(const LibraryProjection& library, const FetchedData& fetched, const Video& video);
// A fresh list of videos: its channels known, the result lists and related lists dropped, and the
// service status set to `label`.
void replace_result_list(FetchedData& fetched, FetchStatus& fetch_status, std::vector<Video> new_videos,
                         std::string label);

// The DeArrow title when `titles_replaced` and it holds more than white space, else the video's
// own title: a blank branding title never blanks a video.
const std::string& display_title_and_thumbnail(const Video& video, bool titles_replaced);
// `display_title_and_thumbnail` with the library's DeArrow title settings; what cards, the watch
// page, the palette and the desktop's now-playing all show.
const std::string& display_title(const LibraryProjection& library, const Video& video);

// Surrounding white space removed, then lower-cased (full Unicode).
std::string lowercase_trimmed(std::string_view text);

} // namespace ambro
