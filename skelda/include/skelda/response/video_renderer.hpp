/*
 * Models a video as it appears in lists, together with the small records for its plates, badges,
 * snippets and channel avatar. VideoRenderer gathers them: the id, thumbnail and title are plain
 * members, while details that not every video has are optionals or skipping lists. A video's state
 * is spread over several members, with live hints in both the badges and the thumbnail overlays,
 * and a scheduled start in the upcoming event data.
 */
#pragma once

#include "skelda/model/text_component.hpp"
#include "skelda/response/badge.hpp"
#include "skelda/response/thumbnail.hpp"

#include "json/decode.hpp"
#include "json/lists.hpp"
#include "json/record.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace skelda::response {

enum class TimeOverlayStyle : std::uint8_t { Default, Live, Shorts };

struct TimeOverlayRenderer {
    std::string text;
    // Default marks an ordinary plate, whose text is then the duration; for the other styles do
    // not parse the text as a time.
    TimeOverlayStyle style = TimeOverlayStyle::Default;

    friend bool operator==(const TimeOverlayRenderer&, const TimeOverlayRenderer&) = default;
    static json::Status json_decode(const json::Value& value, TimeOverlayRenderer& out);
};

// The duration or live plate on a thumbnail; other overlay kinds fail and are dropped.
struct TimeOverlay {
    TimeOverlayRenderer thumbnail_overlay_time_status_renderer;

    friend bool operator==(const TimeOverlay&, const TimeOverlay&) = default;
    // In the header, so that the lists can skip the other kinds at a look at their key.
    static constexpr auto json_schema()
    {
        // The required key is what sorts the overlays: an element without
        // "thumbnailOverlayTimeStatusRenderer" cannot become a TimeOverlay, so a list can reject
        // it before decoding its contents.
        return json::record<TimeOverlay>(
            "TimeOverlay",
            json::required<&TimeOverlay::thumbnail_overlay_time_status_renderer>("thumbnailOverlayTimeStatusRenderer"));
    }
};

// With a single enumerator, other badge styles have no value to map to.
enum class VideoBadgeStyle : std::uint8_t { LiveNow };

struct VideoBadgeRenderer {
    // Starts as LiveNow, so a default-made badge already reads as live. Make one only for a badge
    // that was really there; its presence in a list is the signal.
    VideoBadgeStyle style = VideoBadgeStyle::LiveNow;

    friend bool operator==(const VideoBadgeRenderer&, const VideoBadgeRenderer&) = default;
    static json::Status json_decode(const json::Value& value, VideoBadgeRenderer& out);
};

struct VideoBadge {
    VideoBadgeRenderer metadata_badge_renderer;

    friend bool operator==(const VideoBadge&, const VideoBadge&) = default;
    static json::Status json_decode(const json::Value& value, VideoBadge& out);
};

struct DetailedMetadataSnippet {
    std::string snippet_text;

    friend bool operator==(const DetailedMetadataSnippet&, const DetailedMetadataSnippet&) = default;
    static json::Status json_decode(const json::Value& value, DetailedMetadataSnippet& out);
};

// The scheduled start of an upcoming stream, in seconds since the Unix epoch.
struct UpcomingEventData {
    // Signed 64 bits hold times past 2038. The initial 0 is itself a valid time, so absence is
    // told by the optional around this record.
    std::int64_t start_time = 0;

    friend bool operator==(const UpcomingEventData&, const UpcomingEventData&) = default;
    static json::Status json_decode(const json::Value& value, UpcomingEventData& out);
};

struct ChannelThumbnailWithLinkRenderer {
    Thumbnails thumbnail;

    friend bool operator==(const ChannelThumbnailWithLinkRenderer&, const ChannelThumbnailWithLinkRenderer&) = default;
    static json::Status json_decode(const json::Value& value, ChannelThumbnailWithLinkRenderer& out);
};

// Another nesting for the channel avatar, ending in the same Thumbnails type as
// VideoRenderer::channel_thumbnail.
struct ChannelThumbnailSupportedRenderers {
    ChannelThumbnailWithLinkRenderer channel_thumbnail_with_link_renderer;

    friend bool operator==(const ChannelThumbnailSupportedRenderers&,
                           const ChannelThumbnailSupportedRenderers&) = default;
    static json::Status json_decode(const json::Value& value, ChannelThumbnailSupportedRenderers& out);
};

struct VideoRenderer {
    std::string video_id;
    Thumbnails thumbnail;
    std::string title;
    // One component rather than a list, so a byline of several runs is not held in full.
    std::optional<model::TextComponent> short_byline_text;
    // The avatar has two possible places, this member and the nested one below; check both before
    // treating it as missing.
    std::optional<Thumbnails> channel_thumbnail;
    std::optional<ChannelThumbnailSupportedRenderers> channel_thumbnail_supported_renderers;
    std::optional<std::string> published_time_text;
    // Display text such as "12:34", which may be absent; a thumbnail overlay can then still carry
    // the duration.
    std::optional<std::string> length_text;
    std::optional<std::string> view_count_text;
    json::SilentSkippingList<ChannelBadge> owner_badges;
    json::SilentSkippingList<VideoBadge> badges;
    // Overlays of other kinds are dropped, so an empty list means no time plate was understood,
    // not that the thumbnail had no overlays.
    json::SilentSkippingList<TimeOverlay> thumbnail_overlays;
    std::optional<std::string> description_snippet;
    // The optional keeps a missing list apart from one whose snippets were all dropped; test it
    // and then the list for emptiness.
    std::optional<json::SilentSkippingList<DetailedMetadataSnippet>> detailed_metadata_snippets;
    std::optional<UpcomingEventData> upcoming_event_data;

    friend bool operator==(const VideoRenderer&, const VideoRenderer&) = default;
    static json::Status json_decode(const json::Value& value, VideoRenderer& out);
};

} // namespace skelda::response
