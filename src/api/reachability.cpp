/*
 * Sends one GET to the root of the origin and counts errors that arise only after reply headers
 * came back as answers too.
 */
#include "api/reachability.hpp"

#include <string>

namespace ambro::api {

bool answers_at(const kesto_net::http::Client& client, std::string_view origin)
{
    // The slash is appended here, so `origin` comes without one.
    auto request = kesto_net::http::Request::get(std::string(origin) + "/");
    request.stop_after_headers = true;
    auto reply = client.send(request);
    if (reply) return true;
    using Kind = kesto_net::http::HttpError::Kind;
    // Past the headers: something at the origin spoke HTTP.
    switch (reply.error().kind) {
    case Kind::BodyTooLarge:
    case Kind::ClosedMidBody:
    case Kind::TooManyRedirects: return true;
    default: return false;
    }
}

} // namespace ambro::api
