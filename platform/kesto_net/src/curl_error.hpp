#pragma once

#include "response_reader.hpp"

#include "kesto_net/http/client.hpp"

#include <curl/curl.h>

namespace kesto_net::http::detail {

// Maps curl's result to our error kinds; `progress` tells a failure before the reply from one
// in the middle of the body.
HttpError error_for(CURLcode code, const Progress& progress, const ClientSettings& settings, const char* message);

// The first URL was checked before sending, so a refused protocol comes from a redirect.
HttpError refused_redirect(CURL* easy);

} // namespace kesto_net::http::detail
