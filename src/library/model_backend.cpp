/*
 * Looks records up in the held model's fetched data and hands copies of them out as feeds, so an
 * answer does not point back into the model. An id that finds no video or channel gives an error
 * naming it, while a list with no matches is an empty feed.
 */
#include "library/model_backend.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace ambro {

namespace {
// No pointer may be null: each is dereferenced unchecked.
std::vector<Video> copies(const std::vector<const Video*>& videos)
{
    std::vector<Video> out;
    out.reserve(videos.size());
    for (const Video* video : videos) out.push_back(*video);
    return out;
}
} // namespace

std::expected<api::Feed, api::BackendError> ModelBackend::search(std::string_view query)
{
    return api::feed::Videos{copies(model_.fetched.local_search_videos(query))};
}

std::expected<api::Feed, api::BackendError> ModelBackend::video(std::string_view video_id)
{
    const Video* found = model_.fetched.video_by_id(video_id);
    if (!found) return std::unexpected(api::BackendError{fmt::format("no sample video {}", video_id)});
    return api::feed::Video{*found};
}

std::expected<api::Feed, api::BackendError> ModelBackend::channel(std::string_view channel_id)
{
    const Channel* found = model_.fetched.channel_by_id(channel_id);
    if (!found) return std::unexpected(api::BackendError{fmt::format("no sample channel {}", channel_id)});
    return api::feed::Channel{*found, copies(model_.fetched.videos_of_channel(channel_id))};
}

std::expected<api::Feed, api::BackendError> ModelBackend::related(std::string_view video_id)
{
    return api::feed::Videos{copies(model_.fetched.related_by_category(video_id))};
}

std::expected<api::Feed, api::BackendError> ModelBackend::trending()
{
    // Sorted as a copy, so the model keeps its own order: the sample's 41,000,000-view stream
    // leads here though it is sixth in the model.
    std::vector<Video> videos = model_.fetched.videos;
    std::ranges::stable_sort(videos, std::greater<>{}, &Video::views);
    return api::feed::Videos{std::move(videos)};
}

} // namespace ambro
