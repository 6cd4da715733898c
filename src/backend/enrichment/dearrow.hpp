#pragma once

#include "backend/enrichment/service_error.hpp"
#include "library/service_endpoints.hpp"

#include <json/tree.hpp>
#include <kesto_net/http/client.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace ambro::backend::enrichment {

// The crowd-sourced title and thumbnail of a video; either may be absent.
struct Branding {
    std::optional<std::string> title;
    std::optional<std::string> thumbnail_url;
    friend bool operator==(const Branding&, const Branding&) = default;
};

// The score of a title or thumbnail entry; none when it is no candidate. Locked entries rank
// above every unlocked one.
std::optional<std::int64_t> dearrow_title_score(const json::Tree& entry);

Branding parse_branding(const json::Tree& reply, std::string_view video_id, const ServiceEndpoints& endpoints);

std::expected<Branding, ServiceError> fetch_branding(const kesto_net::http::Client& client, std::string_view video_id,
                                                     const ServiceEndpoints& endpoints);

} // namespace ambro::backend::enrichment
