#pragma once

#include <kesto_net/http/client.hpp>

#include <string_view>

namespace ambro::api {

// Whether anything answers HTTP at `origin`: a reply of any status counts, even an error page; a
// refused or timed-out connection, a failed name lookup or TLS handshake, a connection closed
// before any reply does not. Only the reply's headers are read.
bool answers_at(const kesto_net::http::Client& client, std::string_view origin);

} // namespace ambro::api
