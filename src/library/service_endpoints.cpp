/*
 * Builds link and thumbnail addresses from the configured hosts and splits instance lists, keeping
 * no state.
 */
#include "library/service_endpoints.hpp"

#include <base/unicode.hpp>
#include <base/utf8.hpp>

#include <fmt/format.h>

namespace ambro {

std::string canonical_link_prefix(const ServiceEndpoints& endpoints)
{
    return fmt::format("https://{}/", endpoints.web_host);
}

std::vector<std::string> instance_list(std::string_view text)
{
    // The views cut in the loop point into this copy, so it must outlive them.
    std::string value = base::utf8::to_lossy(text);
    std::vector<std::string> instances;
    std::string_view rest = value;
    while (true) {
        std::size_t comma = rest.find(',');
        std::string_view part = base::unicode::trim(rest.substr(0, comma));
        if (!part.empty()) instances.emplace_back(part);
        // The last part has no comma after it; "a, ,b" gives "a" and "b".
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return instances;
}

std::string default_thumbnail_url(std::string_view video_id, const ServiceEndpoints& endpoints)
{
    if (video_id.empty()) return {};
    return fmt::format("{}/vi/{}/hqdefault.jpg", endpoints.image_origin, video_id);
}

} // namespace ambro
