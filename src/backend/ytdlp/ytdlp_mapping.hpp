#pragma once

#include "library/feed.hpp"
#include "library/records.hpp"
#include "library/service_endpoints.hpp"

#include <json/tree.hpp>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ambro::backend::ytdlp {

using WallTime = std::chrono::system_clock::time_point;

// "today", the relative text for 1 to 364 days ago, else "Mar 5, 2021"; anything that is not an
// eight-digit date with a plausible month and day is shown as it came.
std::string published_text(std::string_view upload_date, WallTime now);

// Truncated to whole seconds; negative gives 0, beyond u32 its largest value.
std::uint32_t whole_seconds(double seconds);
// Rounded half away from zero into 1..255; missing (0) gives 1.
std::uint8_t rounded_fps(double fps);

// The "url" of the "thumbnails" element with the largest width x height + preference (a later
// element wins ties); empty when none has a URL.
std::string best_thumbnail_url(const json::Tree& entry);
// The uncropped avatar, else the widest near-square thumbnail.
std::string channel_avatar_url(const json::Tree& result);
// The uncropped banner, else the widest thumbnail at least three times as wide as high.
std::string channel_banner_url(const json::Tree& result);

// One listing entry (or the print-batch object) as a library video; `label` is its category.
Video entry_to_video(const json::Tree& entry, std::string_view label, const ServiceEndpoints& endpoints, WallTime now);
// The kept "entries" of a listing: non-null, with a non-empty id.
std::vector<Video> entries(const json::Tree& result, std::string_view label, const ServiceEndpoints& endpoints,
                           WallTime now);

// The channel described by a channel listing.
Channel channel_record(const json::Tree& result);
// Uploads take the channel's id and seed, and its name where theirs is missing.
void adopt_channel(std::vector<Video>& uploads, const Channel& channel);

api::PlaylistPage playlist_page(const json::Tree& result, std::string_view requested_id, std::vector<Video> videos);

// The print-batch object of the stream fields; its "url" must already be known non-empty.
api::StreamSource stream_source(const json::Tree& fields);

} // namespace ambro::backend::ytdlp
