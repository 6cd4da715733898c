#pragma once

#include "backend/enrichment/service_error.hpp"
#include "library/records.hpp"
#include "library/service_endpoints.hpp"
#include "library/vocabulary.hpp"

#include <json/tree.hpp>
#include <kesto_net/http/client.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ambro::backend::enrichment {

// The SponsorBlock category table: API name, label and marker colour (red, green, blue).
std::string_view sponsor_category_api_name(SponsorCategory category);
std::string_view sponsor_category_label(SponsorCategory category);
std::array<std::uint8_t, 3> sponsor_category_color(SponsorCategory category);
std::optional<SponsorCategory> sponsor_category_from_api(std::string_view name);

// `["sponsor","selfpromo",...]`: every API name in table order, no blanks.
std::string skip_segment_categories();

// The known-category segments of a reply, ordered by start (ties keep reply order).
std::vector<Segment> parse_skip_segments(const json::Tree& reply);

// The video's skip segments; a 404 means the service knows none.
std::expected<std::vector<Segment>, ServiceError> fetch_skip_segments(const kesto_net::http::Client& client,
                                                                      std::string_view video_id,
                                                                      const ServiceEndpoints& endpoints);

} // namespace ambro::backend::enrichment
