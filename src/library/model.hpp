#pragma once

#include "library/page_loads.hpp"
#include "library/records.hpp"
#include "library/vocabulary.hpp"

#include "library/service_endpoints.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ambro {

inline constexpr std::size_t history_limit = 50;
inline constexpr std::size_t notice_limit = 8;

// The in-memory library. Plain owned data used on the UI thread only; lookups and lists hand out
// pointers into the model that stay valid until the model is next changed.
struct AmbroModel {
    ViewRoute route;
    std::vector<Video> videos;
    std::vector<Channel> channels;
    std::vector<Playlist> playlists;
    // Channel ids, handles or channel links (see subscription_entry_for).
    std::vector<std::string> subscriptions;
    // Channel links in `subscriptions` start with this: the configured web host's canonical prefix.
    std::string channel_link_prefix = canonical_link_prefix(ServiceEndpoints{});
    std::vector<std::string> queue;
    std::string history_owner = "profile:local";
    // Newest first, at most history_limit.
    std::vector<std::string> history;
    std::optional<std::string> history_error;
    LibrarySettings settings = default_settings();
    std::string search_query;
    std::vector<std::string> likes;
    double playback_position = 0.0;
    bool playing = false;
    // How far each video was played in this run, in seconds: what its cards' progress bars show.
    std::map<std::string, double, std::less<>> played_to;
    std::map<std::string, bool, std::less<>> comment_likes;
    // Newest first, at most notice_limit.
    std::vector<std::string> notices;
    // Shown above every page for the rest of the run: what happened to the user's data at start.
    std::vector<std::string> lasting_notices;
    // Why the library cannot be saved, while it cannot.
    std::optional<std::string> save_problem;
    // Why watch history kept in memory is not saved yet, while it is not.
    std::optional<std::string> history_unsaved;
    bool palette_open = false;
    std::string palette_query;
    ServiceStatus status{"sample data", false};
    std::string results_query;
    std::vector<std::string> result_video_ids;
    std::vector<std::string> result_playlist_ids;
    std::vector<std::string> result_channel_ids;
    // Each opened video's related videos as its watch page lists them, in order.
    std::map<std::string, std::vector<std::string>, std::less<>> related;
    // The sample catalogue relates its videos by category; a live video has only what its page lists.
    bool relates_by_category = false;
    std::map<std::string, std::uint64_t, std::less<>> dislikes;
    std::map<std::string, std::string, std::less<>> dearrow_thumbnails;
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
    ResultKindFilter result_kinds;
    bool trending_loading = false;
    bool search_loading = false;

    friend bool operator==(const AmbroModel&, const AmbroModel&) = default;

    // Lookups: linear scans in list order, first match wins.
    const Video* video_by_id(std::string_view id) const;
    const Channel* channel_by_id(std::string_view id) const;
    const Playlist* playlist_by_id(std::string_view id) const;
    bool is_liked(std::string_view video_id) const;
    bool is_queued(std::string_view video_id) const;
    std::uint64_t like_count_with_own(const Video& video) const;
    std::optional<std::uint64_t> dislike_count(std::string_view video_id) const;
    // The part of the video played in this run, 0 to 1; none for a video never played or of unknown length.
    std::optional<float> played_fraction(const Video& video) const;
    std::string_view display_thumbnail(const Video& video) const;
    // The first entry naming the channel (`subscription_entries_for`): by the key of its id or,
    // for a known channel, of its handle, in whatever form (`channel_reference_key`).
    std::optional<std::string_view> subscription_entry_for(std::string_view channel_id) const;
    bool is_subscribed(std::string_view channel_id) const;

    // Lists: matching records in model order; ids the model does not know are skipped.
    std::vector<const Video*> history_videos() const;
    std::vector<const Video*> videos_of_channel(std::string_view channel_id) const;
    std::vector<const Video*> subscription_videos() const;
    std::vector<const Video*> search_videos(std::string_view query) const;
    std::vector<const Video*> local_search_videos(std::string_view query) const;
    std::vector<const Playlist*> search_result_playlists(std::string_view query) const;
    std::vector<const Channel*> search_result_channels(std::string_view query) const;
    std::vector<const Video*> related_videos(std::string_view video_id) const;
    std::vector<const Video*> related_by_category(std::string_view video_id) const;
    std::vector<std::string> channel_ids_missing_avatars(const std::vector<std::string>& video_ids) const;

    // Changes.
    void upsert_video(Video video);
    void upsert_channel(Channel channel);
    void upsert_playlist(Playlist playlist);
    void ensure_channel_stub(std::string_view channel_id, std::string_view name);
    void set_channel_avatar_if_missing(std::string_view channel_id, std::string_view url);
    void set_channel_subscribers(std::string_view channel_id, std::uint64_t subscribers);
    bool apply_channel_avatar(std::string_view channel_id, std::string_view name, std::string_view url);
    void fill_missing_avatars();
    void replace_result_list(std::vector<Video> new_videos, std::string label);
    // Ids ordered by time, newest first, equal times by id; cut to history_limit.
    void set_history_from_entries(const std::map<std::string, std::uint64_t, std::less<>>& entries);
    void push_notice(std::string text);
    // Kept above every page for the rest of the run; once, however often it is told. Whether it is new.
    bool add_lasting_notice(std::string text);
};

AmbroModel empty_model();

// The DeArrow title when `titles_replaced` and it holds more than white space, else the video's
// own title: a blank branding title never blanks a video.
const std::string& display_title_and_thumbnail(const Video& video, bool titles_replaced);
// `display_title_and_thumbnail` with the model's DeArrow title settings; what cards, the watch
// page, the palette and the desktop's now-playing all show.
const std::string& display_title(const AmbroModel& model, const Video& video);

// Surrounding white space removed, then lower-cased (full Unicode).
std::string lowercase_trimmed(std::string_view text);

} // namespace ambro
