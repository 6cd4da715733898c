/*
 * Holds the steps the community-service calls share: check the id, send a capped GET, then turn
 * the response into a JSON tree. get_reply reports only transport failures and leaves the status
 * alone, so a caller can give a status its own meaning before json_body turns 400 to 599 into an
 * error.
 */
#include "backend/enrichment/service_reply.hpp"

#include "backend/ids.hpp"
#include "backend/lenient_json.hpp"

#include <base/bytes.hpp>
#include <base/quote.hpp>
#include <kesto_net/http/status.hpp>

#include <fmt/format.h>

namespace ambro::backend::enrichment {

std::expected<kesto_net::http::Response, ServiceError> get_reply(const kesto_net::http::Client& client, std::string url,
                                                                 std::vector<std::pair<std::string, std::string>> query)
{
    auto request = kesto_net::http::Request::get(std::move(url));
    request.query = std::move(query);
    request.max_body_bytes = service_reply_cap;
    auto response = client.send(request);
    if (!response) return std::unexpected(ServiceError{ServiceError::Kind::Transport, response.error().text()});
    return std::move(*response);
}

bool is_error_status(std::uint16_t status) { return status >= 400 && status <= 599; }

std::expected<json::Tree, ServiceError> json_body(const kesto_net::http::Response& response)
{
    // The status is tested before parsing, so an HTML error page is reported as its HTTP status
    // and not as invalid JSON.
    if (is_error_status(response.status))
        return std::unexpected(ServiceError{ServiceError::Kind::Status, kesto_net::http::status_text(response.status)});
    auto tree = parse_json(base::as_text(response.body));
    if (!tree) return std::unexpected(ServiceError{ServiceError::Kind::Json, std::move(tree.error())});
    return std::move(*tree);
}

std::expected<void, ServiceError> check_video_id(std::string_view video_id)
{
    if (valid_video_id(video_id)) return {};
    return std::unexpected(
        ServiceError{ServiceError::Kind::Message, fmt::format("invalid video id: {}", base::quoted(video_id))});
}

} // namespace ambro::backend::enrichment
