/*
 * Declares the two conversions from HTTP and JSON library errors into the package's own.
 */
#pragma once

#include "skelda/error.hpp"

#include "json/error.hpp"

#include <kesto_net/http/http_error.hpp>

namespace skelda::client {

error::Error from_http_error(const kesto_net::http::HttpError& error);
error::Error from_json_error(const json::Error& error);

} // namespace skelda::client
