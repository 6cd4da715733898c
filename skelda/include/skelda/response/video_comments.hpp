#pragma once

#include "skelda/response/comment.hpp"
#include "skelda/response/framework_updates.hpp"

#include "json/decode.hpp"
#include "json/document_text.hpp"
#include "json/error.hpp"
#include "json/lists.hpp"

#include <expected>
#include <optional>
#include <string_view>

namespace skelda::response::video_details {

struct AppendComments {
    json::ItemSkippingList<CommentListItem> continuation_items;

    friend bool operator==(const AppendComments&, const AppendComments&) = default;
    static json::Status json_decode(const json::Value& value, AppendComments& out);
};

// An action that appends to the list or reloads it; both carry the items the same way.
struct CommentsContItem {
    AppendComments append_continuation_items_action;

    friend bool operator==(const CommentsContItem&, const CommentsContItem&) = default;
    static json::Status json_decode(const json::Value& value, CommentsContItem& out);
};

// The "next" reply for a comments continuation token.
struct VideoComments {
    json::ItemSkippingList<CommentsContItem> on_response_received_endpoints;
    std::optional<FrameworkUpdates> framework_updates;

    friend bool operator==(const VideoComments&, const VideoComments&) = default;
    static json::Status json_decode(const json::Value& value, VideoComments& out);
};

std::expected<VideoComments, json::Error> decode_video_comments(json::DocumentText body);

} // namespace skelda::response::video_details
