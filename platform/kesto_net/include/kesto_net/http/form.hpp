#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kesto_net::http {

// application/x-www-form-urlencoded: letters, digits and "*-._" stay, a space becomes "+", every
// other byte "%XX".
std::string form_encode(std::string_view text);

// "k=v&k2=v2" with both sides form-encoded.
std::string form_encode_pairs(const std::vector<std::pair<std::string, std::string>>& pairs);

} // namespace kesto_net::http
