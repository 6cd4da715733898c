/*
 * Decodes the list entries for videos, playlists and channels from JSON. Each type has one schema
 * that names its keys, says which of them may be missing and picks a codec where the JSON shape
 * differs from the stored type. The three decoders do not call each other and share no state; what
 * they have in common is the set of text codecs, which turn text objects into strings or
 * components during the read.
 */
#include "skelda/response/playlist_renderer.hpp"

#include "client/response/text_codecs.hpp"

#include "json/decimal.hpp"
#include "json/record.hpp"

namespace skelda::response {

json::Status PlaylistVideoRenderer::json_decode(const json::Value& value, PlaylistVideoRenderer& out)
{
    // `videoInfo` goes through TextList, which keeps the runs apart: the runs "5 views" and "1 day
    // ago" give two strings, a simple text gives a list of one. `shortBylineText` may be null, but
    // FirstTextComponent reports an error for a text whose run list is empty.
    static constexpr auto schema = json::record<PlaylistVideoRenderer>(
        "PlaylistVideoRenderer", json::required<&PlaylistVideoRenderer::video_id>("videoId"),
        json::required<&PlaylistVideoRenderer::thumbnail>("thumbnail"),
        json::required<&PlaylistVideoRenderer::title, JoinedText>("title"),
        json::optional<&PlaylistVideoRenderer::short_byline_text, FirstTextComponent>("shortBylineText"),
        json::defaulted<&PlaylistVideoRenderer::length_seconds, json::DecimalString>("lengthSeconds"),
        json::defaulted_on_error<&PlaylistVideoRenderer::video_info, TextList>("videoInfo"),
        json::defaulted<&PlaylistVideoRenderer::thumbnail_overlays>("thumbnailOverlays"),
        json::optional<&PlaylistVideoRenderer::upcoming_event_data>("upcomingEventData"));
    return schema.decode(value, out);
}

json::Status PlaylistRenderer::json_decode(const json::Value& value, PlaylistRenderer& out)
{
    // `thumbnail` and `thumbnails` are both optional, so an entry with neither still decodes and
    // users of the type have to cope with that.
    static constexpr auto schema = json::record<PlaylistRenderer>(
        "PlaylistRenderer", json::required<&PlaylistRenderer::playlist_id>("playlistId"),
        json::required<&PlaylistRenderer::title, JoinedText>("title"),
        json::optional<&PlaylistRenderer::thumbnail>("thumbnail"),
        json::optional<&PlaylistRenderer::thumbnails>("thumbnails"),
        json::defaulted<&PlaylistRenderer::video_count, json::DecimalString>("videoCount"),
        json::defaulted<&PlaylistRenderer::video_count_short_text, JoinedText>("videoCountShortText"),
        json::optional<&PlaylistRenderer::short_byline_text, FirstTextComponent>("shortBylineText"),
        json::defaulted<&PlaylistRenderer::owner_badges>("ownerBadges"));
    return schema.decode(value, out);
}

json::Status ChannelRenderer::json_decode(const json::Value& value, ChannelRenderer& out)
{
    // Both counts stay display text here, whereas the video count of a playlist entry is read
    // through DecimalString.
    static constexpr auto schema = json::record<ChannelRenderer>(
        "ChannelRenderer", json::required<&ChannelRenderer::channel_id>("channelId"),
        json::required<&ChannelRenderer::title, JoinedText>("title"),
        json::required<&ChannelRenderer::thumbnail>("thumbnail"),
        json::defaulted<&ChannelRenderer::description_snippet, JoinedText>("descriptionSnippet"),
        json::defaulted<&ChannelRenderer::video_count_text, JoinedText>("videoCountText"),
        json::defaulted<&ChannelRenderer::subscriber_count_text, JoinedText>("subscriberCountText"),
        json::defaulted<&ChannelRenderer::owner_badges>("ownerBadges"));
    return schema.decode(value, out);
}

} // namespace skelda::response
