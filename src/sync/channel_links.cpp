/*
 * Builds a channel's links by putting fixed host prefixes before the key, which is used as it
 * stands.
 */
#include "channel_links.hpp"

namespace ambro::sync {

std::string grayjay_channel_url(std::string_view key) { return "https://www.youtube.com/" + std::string(key); }

std::vector<std::string> channel_url_alternatives(std::string_view key)
{
    return {"https://youtube.com/" + std::string(key), "https://m.youtube.com/" + std::string(key)};
}

} // namespace ambro::sync
