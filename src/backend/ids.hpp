#pragma once

#include <string>
#include <string_view>

namespace ambro::backend {

// A video id as the service writes them: [A-Za-z0-9_-]+. Ids from replies and peers pass this
// before they go into a URL or a command line.
bool valid_video_id(std::string_view id);

// Every byte outside the URL's unreserved set as "%XX", so the text stays one path segment.
std::string percent_encode_segment(std::string_view text);

// The link on the service's own web origin: the origin itself or a path, query or fragment under it.
bool on_web_origin(std::string_view url, std::string_view web_origin);

// http:// or https://, any case: the only URLs handed to the player.
bool is_http_url(std::string_view url);

} // namespace ambro::backend
