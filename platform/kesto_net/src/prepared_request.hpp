#pragma once

#include "curl_handles.hpp"

#include "kesto_net/http/http_error.hpp"
#include "kesto_net/http/request.hpp"

#include <expected>
#include <string>

namespace kesto_net::http::detail {

// The URL to send, query pairs appended; anything but http and https is refused here.
std::expected<std::string, HttpError> final_url(const Request& request);

// The caller's headers in order, checked for request splitting, plus what the request needs.
std::expected<CurlPtr<curl_slist>, HttpError> header_list(const Request& request);

} // namespace kesto_net::http::detail
