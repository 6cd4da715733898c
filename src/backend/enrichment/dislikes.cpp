/*
 * Asks the dislike service for one video's votes and returns the count. Each step, from id check
 * to field read, hands its ServiceError straight to the caller, so no request goes out for a
 * malformed id.
 */
#include "backend/enrichment/dislikes.hpp"

#include "backend/enrichment/service_reply.hpp"
#include "backend/lenient_json.hpp"

namespace ambro::backend::enrichment {

std::expected<std::uint64_t, ServiceError> fetch_dislikes(const kesto_net::http::Client& client,
                                                          std::string_view video_id, const ServiceEndpoints& endpoints)
{
    if (auto checked = check_video_id(video_id); !checked) return std::unexpected(std::move(checked.error()));
    auto response = get_reply(client, endpoints.return_dislike_origin + "/votes", {{"videoId", std::string(video_id)}});
    if (!response) return std::unexpected(std::move(response.error()));
    auto reply = json_body(*response);
    if (!reply) return std::unexpected(std::move(reply.error()));
    // A missing, negative or fractional value is an error here, whereas integer() would report it
    // as 0 dislikes.
    auto dislikes = non_negative_integer(*reply, "dislikes");
    if (!dislikes)
        return std::unexpected(ServiceError{ServiceError::Kind::Message, "no dislikes field in RYD response"});
    return *dislikes;
}

} // namespace ambro::backend::enrichment
