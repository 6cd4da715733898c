/*
 * Declares the pure mappings from the client library's models to the program's records. The live
 * backend calls them on each reply, passing its endpoints so that image URLs and links point at
 * the configured hosts.
 */
#pragma once

#include "library/records.hpp"
#include "library/service_endpoints.hpp"

#include "skelda/model/items.hpp"
#include "skelda/model/records.hpp"

namespace ambro::backend::live {

// Every list of video items (search, related, trending, uploads, playlist entries) maps through here.
Video map_search_item(const skelda::model::VideoItem& item, const ServiceEndpoints& endpoints);
Playlist map_playlist_item(const skelda::model::PlaylistItem& item, const ServiceEndpoints& endpoints);
Channel map_channel_item(const skelda::model::ChannelItem& item, const ServiceEndpoints& endpoints);
Video map_video_details(const skelda::model::VideoDetails& details, const ServiceEndpoints& endpoints);
Comment map_comment(const skelda::model::Comment& comment, const ServiceEndpoints& endpoints);

// Maps only the channel's own fields; the videos in its content are left to the caller.
Channel
map_channel(const skelda::model::Channel<skelda::model::paginator::Paginator<skelda::model::VideoItem>>& channel,
            const ServiceEndpoints& endpoints);

} // namespace ambro::backend::live
