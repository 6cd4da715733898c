#include "skelda/response/video_details.hpp"

#include "json/document.hpp"
#include "json/record.hpp"

namespace skelda::response::video_details {

json::Status VideoResultsItem::ItemSectionRenderer::json_decode(const json::Value& value, ItemSectionRenderer& out)
{
    ItemSection section;
    if (!ItemSection::json_decode(value, section)) section.value.emplace<json::Skipped>();
    out.section = std::move(section);
    return {};
}

json::Status VideoResultsItem::json_decode(const json::Value& value, VideoResultsItem& out)
{
    static constexpr auto schema = json::keyed<&VideoResultsItem::value>(
        "VideoResultsItem", json::struct_variant<std::size_t{0}>("videoPrimaryInfoRenderer"),
        json::struct_variant<std::size_t{1}>("videoSecondaryInfoRenderer"),
        json::newtype<std::size_t{2}>("itemSectionRenderer"), json::fallback<std::size_t{3}>("none"));
    return schema.decode(value, out);
}

json::Status VideoResults::json_decode(const json::Value& value, VideoResults& out)
{
    static constexpr auto schema =
        json::record<VideoResults>("VideoResults", json::optional<&VideoResults::contents>("contents"));
    return schema.decode(value, out);
}

json::Status VideoResultsWrap::json_decode(const json::Value& value, VideoResultsWrap& out)
{
    static constexpr auto schema =
        json::record<VideoResultsWrap>("VideoResultsWrap", json::required<&VideoResultsWrap::results>("results"));
    return schema.decode(value, out);
}

json::Status RecommendationResults::json_decode(const json::Value& value, RecommendationResults& out)
{
    static constexpr auto schema = json::record<RecommendationResults>(
        "RecommendationResults", json::optional<&RecommendationResults::results>("results"),
        json::defaulted<&RecommendationResults::continuations>("continuations"));
    return schema.decode(value, out);
}

json::Status RecommendationResultsWrap::json_decode(const json::Value& value, RecommendationResultsWrap& out)
{
    static constexpr auto schema = json::record<RecommendationResultsWrap>(
        "RecommendationResultsWrap", json::required<&RecommendationResultsWrap::secondary_results>("secondaryResults"));
    return schema.decode(value, out);
}

json::Status TwoColumnWatchNextResults::json_decode(const json::Value& value, TwoColumnWatchNextResults& out)
{
    static constexpr auto schema = json::record<TwoColumnWatchNextResults>(
        "TwoColumnWatchNextResults", json::required<&TwoColumnWatchNextResults::results>("results"),
        json::optional<&TwoColumnWatchNextResults::secondary_results>("secondaryResults"));
    return schema.decode(value, out);
}

json::Status Contents::json_decode(const json::Value& value, Contents& out)
{
    static constexpr auto schema = json::record<Contents>(
        "Contents", json::required<&Contents::two_column_watch_next_results>("twoColumnWatchNextResults"));
    return schema.decode(value, out);
}

json::Status CurrentVideoWatchEndpoint::json_decode(const json::Value& value, CurrentVideoWatchEndpoint& out)
{
    static constexpr auto schema = json::record<CurrentVideoWatchEndpoint>(
        "CurrentVideoWatchEndpoint", json::required<&CurrentVideoWatchEndpoint::video_id>("videoId"));
    return schema.decode(value, out);
}

json::Status CurrentVideoEndpoint::json_decode(const json::Value& value, CurrentVideoEndpoint& out)
{
    static constexpr auto schema = json::record<CurrentVideoEndpoint>(
        "CurrentVideoEndpoint", json::required<&CurrentVideoEndpoint::watch_endpoint>("watchEndpoint"));
    return schema.decode(value, out);
}

json::Status VideoDetails::json_decode(const json::Value& value, VideoDetails& out)
{
    static constexpr auto schema = json::record<VideoDetails>(
        "VideoDetails", json::optional<&VideoDetails::contents>("contents"),
        json::optional<&VideoDetails::current_video_endpoint>("currentVideoEndpoint"),
        json::required<&VideoDetails::engagement_panels>("engagementPanels"),
        json::required<&VideoDetails::response_context>("responseContext"));
    return schema.decode(value, out);
}

std::expected<VideoDetails, json::Error> decode_video_details(std::string_view body)
{
    return json::decode_document<VideoDetails>(body);
}

} // namespace skelda::response::video_details
