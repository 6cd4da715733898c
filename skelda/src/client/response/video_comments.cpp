/*
 * Decodes a page of video comments from its document text. The received endpoints are required,
 * but the framework updates are optional, so code using a decoded VideoComments has to handle
 * their absence.
 */
#include "skelda/response/video_comments.hpp"

#include "json/document.hpp"
#include "json/record.hpp"

namespace skelda::response::video_details {

json::Status VideoComments::json_decode(const json::Value& value, VideoComments& out)
{
    static constexpr auto schema = json::record<VideoComments>(
        "VideoComments", json::required<&VideoComments::on_response_received_endpoints>("onResponseReceivedEndpoints"),
        json::optional<&VideoComments::framework_updates>("frameworkUpdates"));
    return schema.decode(value, out);
}

std::expected<VideoComments, json::Error> decode_video_comments(json::DocumentText body)
{
    return json::decode_document<VideoComments>(body);
}

} // namespace skelda::response::video_details
