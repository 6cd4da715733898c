#pragma once

#include "client/skelda_inner.hpp"
#include "skelda/response/error_body.hpp"

#include <expected>
#include <string>

namespace skelda::client {

// The stored TV access token, refreshed first when it expires within a minute.
std::expected<std::string, error::Error> access_token(const Skelda& client);

OauthToken token_from_response(const response::OauthTokenResponseInner& reply, const std::string& refresh_token,
                               UtcSeconds now);

} // namespace skelda::client
