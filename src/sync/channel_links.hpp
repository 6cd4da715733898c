#pragma once

// Channel links as Grayjay keeps them. The phone stores a channel under one URL and matches it
// exactly against `url` and `urlAlternatives`, and keys its removals by that URL; both sides
// therefore compare links by one key, the library's `channel_link_key`, and send its links.

#include "library/channel_reference.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace ambro::sync {

// "https://www.youtube.com/" and the key: the form the phone stores.
std::string grayjay_channel_url(std::string_view key);
// The bare and mobile hosts' forms of the same key.
std::vector<std::string> channel_url_alternatives(std::string_view key);

} // namespace ambro::sync
