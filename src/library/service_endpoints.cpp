#include "library/service_endpoints.hpp"

#include <fmt/format.h>

namespace ambro {

std::string canonical_link_prefix(const ServiceEndpoints& endpoints)
{
    return fmt::format("https://{}/", endpoints.web_host);
}

std::string default_thumbnail_url(std::string_view video_id, const ServiceEndpoints& endpoints)
{
    if (video_id.empty()) return {};
    return fmt::format("{}/vi/{}/hqdefault.jpg", endpoints.image_origin, video_id);
}

} // namespace ambro
