#pragma once

// What the service's answers brought: videos, channels, playlists, result lists and enrichment.

#include "library/records.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ambro {

// Lookups and lists hand out pointers into the record that stay valid until it is next changed.
struct FetchedData {
    std::vector<Video> videos;
    std::vector<Channel> channels;
    std::vector<Playlist> playlists;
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

    friend bool operator==(const FetchedData&, const FetchedData&) = default;

    // Lookups: linear scans in list order, first match wins.
    const Video* video_by_id(std::string_view id) const;
    const Channel* channel_by_id(std::string_view id) const;
    const Playlist* playlist_by_id(std::string_view id) const;
    std::optional<std::uint64_t> dislike_count(std::string_view video_id) const;

    // Lists: matching records in list order; ids not known are skipped.
    std::vector<const Video*> videos_of_channel(std::string_view channel_id) const;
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
};

} // namespace ambro
