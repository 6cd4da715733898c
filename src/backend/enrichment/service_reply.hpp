#pragma once

#include "backend/enrichment/service_error.hpp"

#include <json/tree.hpp>
#include <kesto_net/http/client.hpp>

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ambro::backend::enrichment {

// Small service replies are never allowed to cost more than this.
inline constexpr std::size_t service_reply_cap = 4 * 1024 * 1024;

// A GET of `url` with form-encoded query pairs and the client's own headers only.
std::expected<kesto_net::http::Response, ServiceError>
get_reply(const kesto_net::http::Client& client, std::string url,
          std::vector<std::pair<std::string, std::string>> query);

// 400 to 599.
bool is_error_status(std::uint16_t status);

std::expected<json::Tree, ServiceError> json_body(const kesto_net::http::Response& response);

// The request id checked before it goes into a URL.
std::expected<void, ServiceError> check_video_id(std::string_view video_id);

} // namespace ambro::backend::enrichment
