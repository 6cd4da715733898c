#pragma once

#include "skelda/response/comment.hpp"
#include "skelda/response/containers.hpp"
#include "skelda/response/framework_updates.hpp"

#include "json/decode.hpp"
#include "json/document_text.hpp"
#include "json/error.hpp"
#include "json/lists.hpp"

#include <expected>
#include <optional>
#include <string_view>

namespace skelda::response::video_details {

// An action that appends comments to the list or reloads it.
using CommentsContItem = ContinuationAction<CommentListItem>;

// The "next" reply for a comments continuation token.
struct VideoComments {
    json::ItemSkippingList<CommentsContItem> on_response_received_endpoints;
    std::optional<FrameworkUpdates> framework_updates;

    friend bool operator==(const VideoComments&, const VideoComments&) = default;
    static json::Status json_decode(const json::Value& value, VideoComments& out);
};

std::expected<VideoComments, json::Error> decode_video_comments(json::DocumentText body);

} // namespace skelda::response::video_details
