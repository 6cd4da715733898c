#pragma once

// Channel links as Grayjay keeps them. The phone stores a channel under one URL and matches it
// exactly against `url` and `urlAlternatives`, and keys its removals by that URL; both sides
// therefore compare links by one key.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ambro::sync {

// The channel's path on the service's web host ("channel/UC…", "@handle" lower-cased, "c/…",
// "user/…"), whatever host form, scheme, query or trailing slash the link has; none for other
// sites and for links that name no channel.
std::optional<std::string> channel_link_key(std::string_view link);
// The same for the part of a link after its host ("channel/UC…", "/@Handle?x=1").
std::optional<std::string> channel_path_key(std::string_view path);

// "https://www.youtube.com/" and the key: the form the phone stores.
std::string grayjay_channel_url(std::string_view key);
// The bare and mobile hosts' forms of the same key.
std::vector<std::string> channel_url_alternatives(std::string_view key);

} // namespace ambro::sync
