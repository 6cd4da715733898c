/*
 * Decodes the details of a video and answers questions about the result: the comment count, the
 * chapters and why a video is unavailable. Decoding comes first, from decode_video_details down
 * through the nested results to the item sections. Sections that cannot be decoded are kept as
 * skipped, with the title of a promo saved beside them if there is one. The accessors then search
 * the engagement panels and result items without changing them.
 */
#include "skelda/response/video_details.hpp"

#include "client/response/text_codecs.hpp"

#include "json/document.hpp"
#include "json/record.hpp"

namespace skelda::response::video_details {

namespace {

// `contents[0].backgroundPromoRenderer.title` of a section: what stands in for a gone video.
struct BackgroundPromoRenderer {
    std::string title;

    static json::Status json_decode(const json::Value& value, BackgroundPromoRenderer& out)
    {
        static constexpr auto schema = json::record<BackgroundPromoRenderer>(
            "BackgroundPromoRenderer", json::required<&BackgroundPromoRenderer::title, JoinedText>("title"));
        return schema.decode(value, out);
    }
};

// One element of "contents", reduced to the key that promo_title_of needs. An element without that
// key fails to decode, which promo_title_of takes as no promo.
struct BackgroundPromo {
    BackgroundPromoRenderer background_promo_renderer;

    static json::Status json_decode(const json::Value& value, BackgroundPromo& out)
    {
        static constexpr auto schema = json::record<BackgroundPromo>(
            "BackgroundPromo", json::required<&BackgroundPromo::background_promo_renderer>("backgroundPromoRenderer"));
        return schema.decode(value, out);
    }
};

// Walks the raw JSON members instead of using a schema, and treats a mismatch as no title: a
// non-object, no "contents" array, or a first element that is not a promo ends in nullopt.
std::optional<std::string> promo_title_of(const json::Value& section)
{
    if (section.kind() != json::Kind::object) return std::nullopt;
    for (json::Member member : section.members()) {
        // The size check keeps the dereference of begin() below valid; only the first element is
        // examined.
        if (member.key != "contents" || member.value.kind() != json::Kind::array || member.value.size() == 0) continue;
        BackgroundPromo promo;
        if (BackgroundPromo::json_decode(*member.value.items().begin(), promo)) {
            // The title is a member of a local, so return would copy it without the explicit move.
            return std::move(promo.background_promo_renderer.title);
        }
    }
    return std::nullopt;
}

} // namespace

json::Status VideoResultsItem::ItemSectionRenderer::json_decode(const json::Value& value, ItemSectionRenderer& out)
{
    ItemSection section;
    // A section that fails to decode becomes Skipped, which also discards whatever the failed
    // attempt left in it. This decoder reports success even then, so one strange section does not
    // fail the results around it.
    if (!ItemSection::json_decode(value, section)) section.value.emplace<json::Skipped>();
    // Only skipped sections are read a second time, from the raw value. unavailable_reason depends
    // on the title saved here.
    if (std::holds_alternative<json::Skipped>(section.value)) out.background_promo_title = promo_title_of(value);
    out.section = std::move(section);
    return {};
}

json::Status VideoResultsItem::json_decode(const json::Value& value, VideoResultsItem& out)
{
    // The numbers are positions in the VideoResultsItem::value variant and must keep step with it.
    // An object with a different key lands in alternative 3, which the accessors pass over.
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
        "TwoColumnWatchNextResults", json::optional<&TwoColumnWatchNextResults::results>("results"),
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
    // Engagement panels are required, so comment_count and chapters loop over them without a
    // presence test. Contents may be missing, and the accessors check the result items for null.
    static constexpr auto schema =
        json::record<VideoDetails>("VideoDetails", json::optional<&VideoDetails::contents>("contents"),
                                   json::optional<&VideoDetails::current_video_endpoint>("currentVideoEndpoint"),
                                   json::required<&VideoDetails::engagement_panels>("engagementPanels"),
                                   json::defaulted<&VideoDetails::response_context>("responseContext"));
    return schema.decode(value, out);
}

std::optional<std::string> VideoDetails::comment_count() const
{
    // The panel header is preferred; the entry point among the result items is a fallback for when
    // no comments panel carries contextual info.
    for (const EngagementPanel& panel : engagement_panels.items) {
        const auto* comments = std::get_if<EngagementPanelRenderer::EngagementPanelCommentsSection>(
            &panel.engagement_panel_section_list_renderer.value);
        if (comments && comments->header.engagement_panel_title_header_renderer.contextual_info) {
            return comments->header.engagement_panel_title_header_renderer.contextual_info;
        }
    }
    if (const auto* items = result_items()) {
        for (const VideoResultsItem& item : items->items) {
            const auto* section = std::get_if<VideoResultsItem::ItemSectionRenderer>(&item.value);
            if (!section) continue;
            const auto* entry = std::get_if<ItemSection::CommentsEntryPoint>(&section->section.value);
            // front() needs a non-empty list, so an empty entry point is passed over and the
            // search goes on. The first filled one ends it with whatever count it holds.
            if (entry && !entry->contents.items.empty()) {
                return entry->contents.items.front().comments_entry_point_header_renderer.comment_count;
            }
        }
    }
    return std::nullopt;
}

// The pointer refers into this object's engagement panels, so it is valid only while the
// VideoDetails lives and its panels are unchanged. Null means that no chapter panel was found.
const json::ItemSkippingList<MacroMarkersListItem>* VideoDetails::chapters() const
{
    const json::ItemSkippingList<MacroMarkersListItem>* described = nullptr;
    const json::ItemSkippingList<MacroMarkersListItem>* automatic = nullptr;
    for (const EngagementPanel& panel : engagement_panels.items) {
        const auto& renderer = panel.engagement_panel_section_list_renderer.value;
        if (const auto* panel_of_description =
                std::get_if<EngagementPanelRenderer::EngagementPanelMacroMarkersDescriptionChapters>(&renderer)) {
            // The first panel of each kind counts; a later one does not replace it, even if the
            // first is empty.
            if (!described) described = &panel_of_description->content.macro_markers_list_renderer.contents;
        } else if (const auto* panel_of_auto =
                       std::get_if<EngagementPanelRenderer::EngagementPanelMacroMarkersAutoChapters>(&renderer)) {
            if (!automatic) automatic = &panel_of_auto->content.macro_markers_list_renderer.contents;
        }
    }
    // Described chapters win unless they are empty and an automatic list exists. With 3 described
    // and 5 automatic entries the described list is returned; with 0 and 5, the automatic one;
    // with 0 and no automatic panel, the empty described list, not null.
    if (described && (!described->items.empty() || !automatic)) return described;
    return automatic;
}

std::optional<std::string> VideoDetails::unavailable_reason() const
{
    const auto* items = result_items();
    if (!items) return std::nullopt;
    for (const VideoResultsItem& item : items->items) {
        const auto* section = std::get_if<VideoResultsItem::ItemSectionRenderer>(&item.value);
        // A title is present only if ItemSectionRenderer::json_decode skipped the section and
        // found a promo in it; the first such title is returned.
        if (section && section->background_promo_title) return section->background_promo_title;
    }
    return std::nullopt;
}

std::expected<VideoDetails, json::Error> decode_video_details(json::DocumentText body)
{
    return json::decode_document<VideoDetails>(body);
}

} // namespace skelda::response::video_details
