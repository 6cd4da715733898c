#pragma once

#include "library/records.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace ambro::api {

// Gives videos without a channel avatar the avatar the enrichment results know for their
// channel: by channel id first, else by the trimmed, lower-cased channel name.
void fill_channel_avatars(std::vector<Video>& videos, const std::vector<Video>& known_videos,
                          const std::vector<Channel>& known_channels);

// Drops later videos whose id was already seen; the order stays.
std::vector<Video> without_repeated_ids(std::vector<Video> videos);

// The host of a stream URL for notes; "stream" when the URL has no scheme.
std::string stream_host(std::string_view url);

} // namespace ambro::api
