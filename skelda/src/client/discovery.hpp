#pragma once

#include "client/skelda_inner.hpp"

#include <kesto_net/http/request.hpp>

#include <expected>
#include <optional>
#include <string>

namespace skelda::client {

// A GET with retries on time-outs, 429 and 5xx; the body as text, or the client's error.
std::expected<std::string, error::Error> http_request(const detail::SkeldaInner& inner,
                                                      const kesto_net::http::Request& request);

std::expected<std::string, error::Error> client_version_from_html(const detail::SkeldaInner& inner,
                                                                  const std::string& url,
                                                                  const std::optional<std::string>& user_agent);

std::string_view fixed_client_version(ClientType type);

// The user agents of the mobile browser and the TV app, as the service's pages expect them.
inline constexpr std::string_view mobile_user_agent =
    "Mozilla/5.0 (Linux; Android 10; K) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.6778.135 Mobile "
    "Safari/537.36";
inline constexpr std::string_view tv_user_agent =
    "Mozilla/5.0 (SMART-TV; Linux; Tizen 5.0) AppleWebKit/538.1 (KHTML, like Gecko) Version/5.0 NativeTVAds "
    "Safari/538.1";

} // namespace skelda::client
