#pragma once

#include "skelda/response/continuation.hpp"
#include "skelda/response/engagement_panel.hpp"
#include "skelda/response/error_body.hpp"
#include "skelda/response/video_info.hpp"
#include "skelda/response/video_item.hpp"

#include "json/decode.hpp"
#include "json/document_text.hpp"
#include "json/enums.hpp"
#include "json/error.hpp"
#include "json/lists.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace skelda::response::video_details {

// One entry of the result column, chosen by its single key.
struct VideoResultsItem {
    // A section that fails to decode stays in the column as the section's `None`; the promo
    // title of such a section is kept, since it is how a gone video is told.
    struct ItemSectionRenderer {
        ItemSection section;
        std::optional<std::string> background_promo_title;

        friend bool operator==(const ItemSectionRenderer&, const ItemSectionRenderer&) = default;
        static json::Status json_decode(const json::Value& value, ItemSectionRenderer& out);
    };

    std::variant<VideoPrimaryInfoRenderer, VideoSecondaryInfoRenderer, ItemSectionRenderer, json::Skipped> value;

    friend bool operator==(const VideoResultsItem&, const VideoResultsItem&) = default;
    static json::Status json_decode(const json::Value& value, VideoResultsItem& out);
};

struct VideoResults {
    std::optional<json::ItemSkippingList<VideoResultsItem>> contents;

    friend bool operator==(const VideoResults&, const VideoResults&) = default;
    static json::Status json_decode(const json::Value& value, VideoResults& out);
};

struct VideoResultsWrap {
    VideoResults results;

    friend bool operator==(const VideoResultsWrap&, const VideoResultsWrap&) = default;
    static json::Status json_decode(const json::Value& value, VideoResultsWrap& out);
};

// The related videos and the continuation of their list.
struct RecommendationResults {
    std::optional<json::ItemSkippingList<YouTubeListItem>> results;
    std::optional<json::SilentSkippingList<MusicContinuationData>> continuations;

    friend bool operator==(const RecommendationResults&, const RecommendationResults&) = default;
    static json::Status json_decode(const json::Value& value, RecommendationResults& out);
};

struct RecommendationResultsWrap {
    RecommendationResults secondary_results;

    friend bool operator==(const RecommendationResultsWrap&, const RecommendationResultsWrap&) = default;
    static json::Status json_decode(const json::Value& value, RecommendationResultsWrap& out);
};

// A video without visual metadata comes with related videos and panels but no result column.
struct TwoColumnWatchNextResults {
    std::optional<VideoResultsWrap> results;
    std::optional<RecommendationResultsWrap> secondary_results;

    friend bool operator==(const TwoColumnWatchNextResults&, const TwoColumnWatchNextResults&) = default;
    static json::Status json_decode(const json::Value& value, TwoColumnWatchNextResults& out);
};

struct Contents {
    TwoColumnWatchNextResults two_column_watch_next_results;

    friend bool operator==(const Contents&, const Contents&) = default;
    static json::Status json_decode(const json::Value& value, Contents& out);
};

struct CurrentVideoWatchEndpoint {
    std::string video_id;

    friend bool operator==(const CurrentVideoWatchEndpoint&, const CurrentVideoWatchEndpoint&) = default;
    static json::Status json_decode(const json::Value& value, CurrentVideoWatchEndpoint& out);
};

struct CurrentVideoEndpoint {
    CurrentVideoWatchEndpoint watch_endpoint;

    friend bool operator==(const CurrentVideoEndpoint&, const CurrentVideoEndpoint&) = default;
    static json::Status json_decode(const json::Value& value, CurrentVideoEndpoint& out);
};

// The "next" reply for one video.
struct VideoDetails {
    std::optional<Contents> contents;
    std::optional<CurrentVideoEndpoint> current_video_endpoint;
    json::ItemSkippingList<EngagementPanel> engagement_panels;
    ResponseContext response_context;

    // The result column, or none when the page has no contents.
    const json::ItemSkippingList<VideoResultsItem>* result_items() const
    {
        if (!contents || !contents->two_column_watch_next_results.results) return nullptr;
        const auto& items = contents->two_column_watch_next_results.results->results.contents;
        return items ? &*items : nullptr;
    }

    // The comment count of the comments panel's header, else of the comment entry point.
    std::optional<std::string> comment_count() const;

    // The description's chapters, else the automatic ones; none when the page has neither.
    const json::ItemSkippingList<MacroMarkersListItem>* chapters() const;

    // The text the service shows in place of a video that is gone ("This video isn't available
    // any more"); none for an ordinary page.
    std::optional<std::string> unavailable_reason() const;

    friend bool operator==(const VideoDetails&, const VideoDetails&) = default;
    static json::Status json_decode(const json::Value& value, VideoDetails& out);
};

std::expected<VideoDetails, json::Error> decode_video_details(json::DocumentText body);

} // namespace skelda::response::video_details
