/*
 * Decodes one video entry of a list, with its badges, time overlays, channel avatar and start
 * time, into VideoRenderer. The nested objects have their own json_decode methods, which the
 * schema of VideoRenderer reaches through its fields. Two private codecs translate style strings
 * to enums and are used with different strictness: an unfamiliar overlay style falls back to a
 * default, an unfamiliar badge style is an error. Lengths, view counts and publication times stay
 * as display text; only the start time is parsed as a number.
 */
#include "skelda/response/video_renderer.hpp"

#include "client/response/text_codecs.hpp"

#include "json/decimal.hpp"
#include "json/enums.hpp"
#include "json/record.hpp"

namespace skelda::response {
namespace {

// An enum cannot have a json_decode member, so the mapping lives in a codec that is named as the
// second template argument of the field.
struct TimeOverlayStyleCodec {
    static json::Status decode(const json::Value& value, TimeOverlayStyle& out)
    {
        static constexpr auto schema = json::unit_enum<TimeOverlayStyle>(
            "TimeOverlayStyle", json::unit<TimeOverlayStyle::Default>("DEFAULT"),
            json::unit<TimeOverlayStyle::Live>("LIVE"), json::unit<TimeOverlayStyle::Shorts>("SHORTS"));
        return schema.decode(value, out);
    }
};

// Recognises a single style string; VideoBadgeRenderer relies on other strings failing here.
struct VideoBadgeStyleCodec {
    static json::Status decode(const json::Value& value, VideoBadgeStyle& out)
    {
        static constexpr auto schema = json::unit_enum<VideoBadgeStyle>(
            "VideoBadgeStyle", json::unit<VideoBadgeStyle::LiveNow>("BADGE_STYLE_TYPE_LIVE_NOW"));
        return schema.decode(value, out);
    }
};

} // namespace

json::Status TimeOverlayRenderer::json_decode(const json::Value& value, TimeOverlayRenderer& out)
{
    // defaulted_on_error keeps an overlay with an unfamiliar style usable: the style takes its
    // default and the text is still delivered. Plain `defaulted` would not express that, as the
    // key is present but unreadable.
    static constexpr auto schema = json::record<TimeOverlayRenderer>(
        "TimeOverlayRenderer", json::required<&TimeOverlayRenderer::text, JoinedText>("text"),
        json::defaulted_on_error<&TimeOverlayRenderer::style, TimeOverlayStyleCodec>("style"));
    return schema.decode(value, out);
}

json::Status VideoBadgeRenderer::json_decode(const json::Value& value, VideoBadgeRenderer& out)
{
    // Required with no fallback, so a badge of another style fails to decode and cannot pass for
    // LiveNow. What that means for the video depends on the list type of VideoRenderer::badges.
    static constexpr auto schema = json::record<VideoBadgeRenderer>(
        "VideoBadgeRenderer", json::required<&VideoBadgeRenderer::style, VideoBadgeStyleCodec>("style"));
    return schema.decode(value, out);
}

json::Status VideoBadge::json_decode(const json::Value& value, VideoBadge& out)
{
    static constexpr auto schema = json::record<VideoBadge>(
        "VideoBadge", json::required<&VideoBadge::metadata_badge_renderer>("metadataBadgeRenderer"));
    return schema.decode(value, out);
}

json::Status DetailedMetadataSnippet::json_decode(const json::Value& value, DetailedMetadataSnippet& out)
{
    static constexpr auto schema = json::record<DetailedMetadataSnippet>(
        "DetailedMetadataSnippet", json::required<&DetailedMetadataSnippet::snippet_text, JoinedText>("snippetText"));
    return schema.decode(value, out);
}

json::Status UpcomingEventData::json_decode(const json::Value& value, UpcomingEventData& out)
{
    // The number is sent as a JSON string, so a value such as "1700000000" has to go through
    // DecimalString.
    static constexpr auto schema = json::record<UpcomingEventData>(
        "UpcomingEventData", json::required<&UpcomingEventData::start_time, json::DecimalString>("startTime"));
    return schema.decode(value, out);
}

json::Status ChannelThumbnailWithLinkRenderer::json_decode(const json::Value& value,
                                                           ChannelThumbnailWithLinkRenderer& out)
{
    static constexpr auto schema = json::record<ChannelThumbnailWithLinkRenderer>(
        "ChannelThumbnailWithLinkRenderer", json::required<&ChannelThumbnailWithLinkRenderer::thumbnail>("thumbnail"));
    return schema.decode(value, out);
}

json::Status ChannelThumbnailSupportedRenderers::json_decode(const json::Value& value,
                                                             ChannelThumbnailSupportedRenderers& out)
{
    // With ChannelThumbnailWithLinkRenderer this unwraps two levels to reach the avatar.
    static constexpr auto schema = json::record<ChannelThumbnailSupportedRenderers>(
        "ChannelThumbnailSupportedRenderers",
        json::required<&ChannelThumbnailSupportedRenderers::channel_thumbnail_with_link_renderer>(
            "channelThumbnailWithLinkRenderer"));
    return schema.decode(value, out);
}

json::Status VideoRenderer::json_decode(const json::Value& value, VideoRenderer& out)
{
    // Only id, thumbnail and title are demanded, so a live or upcoming video without lengthText or
    // publishedTimeText still decodes. The channel avatar has two possible places,
    // channelThumbnail and channelThumbnailSupportedRenderers. Both are stored and neither is
    // preferred here, so code that needs the avatar has to look at both.
    static constexpr auto schema = json::record<VideoRenderer>(
        "VideoRenderer", json::required<&VideoRenderer::video_id>("videoId"),
        json::required<&VideoRenderer::thumbnail>("thumbnail"),
        json::required<&VideoRenderer::title, JoinedText>("title"),
        json::optional<&VideoRenderer::short_byline_text, FirstTextComponent>("shortBylineText"),
        json::optional<&VideoRenderer::channel_thumbnail>("channelThumbnail"),
        json::optional<&VideoRenderer::channel_thumbnail_supported_renderers>("channelThumbnailSupportedRenderers"),
        json::defaulted<&VideoRenderer::published_time_text, JoinedText>("publishedTimeText"),
        json::defaulted<&VideoRenderer::length_text, JoinedText>("lengthText"),
        json::defaulted<&VideoRenderer::view_count_text, JoinedText>("viewCountText"),
        json::defaulted<&VideoRenderer::owner_badges>("ownerBadges"), json::defaulted<&VideoRenderer::badges>("badges"),
        json::defaulted<&VideoRenderer::thumbnail_overlays>("thumbnailOverlays"),
        json::defaulted<&VideoRenderer::description_snippet, JoinedText>("descriptionSnippet"),
        json::defaulted<&VideoRenderer::detailed_metadata_snippets>("detailedMetadataSnippets"),
        json::optional<&VideoRenderer::upcoming_event_data>("upcomingEventData"));
    return schema.decode(value, out);
}

} // namespace skelda::response
