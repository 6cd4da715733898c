#pragma once

// The one normal form of a channel reference, by which the library and device sync match channels.

#include "library/service_endpoints.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace ambro {

// The channel's path on the service's web host: "channel/UC…", "@handle" lower-cased (the service
// treats handles without case), "c/…" or "user/…", whatever host form, case, scheme (http or https),
// query, fragment, trailing slash or surrounding white space the link has. The hosts are the
// configured web hosts and the service's public ones, under which paired phones name channels
// whatever host this program reaches the service by. None for other hosts, for links that name no
// channel and for keys over 232 bytes. Device sync keys its records by this text.
std::optional<std::string> channel_link_key(std::string_view link, const ServiceEndpoints& endpoints = {});
// The same for the part of a link after its host ("channel/UC…", "/@Handle?x=1").
std::optional<std::string> channel_path_key(std::string_view path);

// "UC" and 22 characters of URL-safe Base64: the service's channel ids.
bool is_channel_id(std::string_view text);

// The form in which a link pulled from a device is stored as a subscription entry: the bare web
// host's link with the same rest. Only https links on the web hosts, exactly as configured, with a
// rest of 1 to 232 bytes and no control characters; none otherwise.
std::optional<std::string> canonical_share_link(std::string_view text, const ServiceEndpoints& endpoints);

// The one normal form of whatever names a channel: a subscription entry, a pulled link, a channel's
// id or handle. A link is keyed as `channel_link_key`; a path of the web host ("@Handle",
// "/c/Name", "channel/UC…") as `channel_path_key`; any other text, white space around it left
// off, is a channel id: "channel/" and the id, case kept. None for blank text.
std::optional<std::string> channel_reference_key(std::string_view reference, const ServiceEndpoints& endpoints = {});

// The key of a channel id, "channel/" and the id; and the id in such a key, none for other keys.
std::string channel_id_key(std::string_view channel_id);
std::optional<std::string_view> channel_id_of_key(std::string_view key);

} // namespace ambro
