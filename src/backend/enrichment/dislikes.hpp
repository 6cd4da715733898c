#pragma once

#include "backend/enrichment/service_error.hpp"
#include "library/service_endpoints.hpp"

#include <kesto_net/http/client.hpp>

#include <cstdint>
#include <expected>
#include <string_view>

namespace ambro::backend::enrichment {

// The Return YouTube Dislike count of a video.
std::expected<std::uint64_t, ServiceError> fetch_dislikes(const kesto_net::http::Client& client,
                                                          std::string_view video_id, const ServiceEndpoints& endpoints);

} // namespace ambro::backend::enrichment
