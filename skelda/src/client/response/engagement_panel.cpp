#include "skelda/response/engagement_panel.hpp"

#include "client/response/text_codecs.hpp"

namespace skelda::response::video_details {

json::Status CommentsEntryPointHeaderRenderer::json_decode(const json::Value& value,
                                                           CommentsEntryPointHeaderRenderer& out)
{
    static constexpr auto schema = json::record<CommentsEntryPointHeaderRenderer>(
        "CommentsEntryPointHeaderRenderer",
        json::required<&CommentsEntryPointHeaderRenderer::comment_count, JoinedText>("commentCount"));
    return schema.decode(value, out);
}

json::Status ItemSectionCommentCount::json_decode(const json::Value& value, ItemSectionCommentCount& out)
{
    static constexpr auto schema = json::record<ItemSectionCommentCount>(
        "ItemSectionCommentCount", json::required<&ItemSectionCommentCount::comments_entry_point_header_renderer>(
                                       "commentsEntryPointHeaderRenderer"));
    return schema.decode(value, out);
}

json::Status ItemSectionComments::json_decode(const json::Value& value, ItemSectionComments& out)
{
    static constexpr auto schema = json::record<ItemSectionComments>(
        "ItemSectionComments",
        json::required<&ItemSectionComments::continuation_item_renderer>("continuationItemRenderer"));
    return schema.decode(value, out);
}

json::Status ItemSection::json_decode(const json::Value& value, ItemSection& out)
{
    static constexpr auto schema = json::tagged<&ItemSection::value>(
        "ItemSection", "sectionIdentifier", json::struct_variant<std::size_t{0}>("comments-entry-point"),
        json::struct_variant<std::size_t{1}>("comment-item-section"), json::unit<std::size_t{2}>("none"));
    return schema.decode(value, out);
}

json::Status MacroMarkersListItemWatchEndpoint::json_decode(const json::Value& value,
                                                            MacroMarkersListItemWatchEndpoint& out)
{
    static constexpr auto schema = json::record<MacroMarkersListItemWatchEndpoint>(
        "MacroMarkersListItemWatchEndpoint",
        json::required<&MacroMarkersListItemWatchEndpoint::start_time_seconds>("startTimeSeconds"));
    return schema.decode(value, out);
}

json::Status MacroMarkersListItemOnTap::json_decode(const json::Value& value, MacroMarkersListItemOnTap& out)
{
    static constexpr auto schema = json::record<MacroMarkersListItemOnTap>(
        "MacroMarkersListItemOnTap", json::required<&MacroMarkersListItemOnTap::watch_endpoint>("watchEndpoint"));
    return schema.decode(value, out);
}

json::Status MacroMarkersListItemRenderer::json_decode(const json::Value& value, MacroMarkersListItemRenderer& out)
{
    static constexpr auto schema = json::record<MacroMarkersListItemRenderer>(
        "MacroMarkersListItemRenderer", json::required<&MacroMarkersListItemRenderer::on_tap>("onTap"),
        json::defaulted<&MacroMarkersListItemRenderer::thumbnail>("thumbnail"),
        json::required<&MacroMarkersListItemRenderer::title, JoinedText>("title"));
    return schema.decode(value, out);
}

json::Status MacroMarkersListItem::json_decode(const json::Value& value, MacroMarkersListItem& out)
{
    static constexpr auto schema = json::record<MacroMarkersListItem>(
        "MacroMarkersListItem",
        json::required<&MacroMarkersListItem::macro_markers_list_item_renderer>("macroMarkersListItemRenderer"));
    return schema.decode(value, out);
}

json::Status ChapterMarkersContent::json_decode(const json::Value& value, ChapterMarkersContent& out)
{
    static constexpr auto schema = json::record<ChapterMarkersContent>(
        "ChapterMarkersContent",
        json::required<&ChapterMarkersContent::macro_markers_list_renderer>("macroMarkersListRenderer"));
    return schema.decode(value, out);
}

json::Status EngagementPanelRenderer::json_decode(const json::Value& value, EngagementPanelRenderer& out)
{
    static constexpr auto schema = json::tagged<&EngagementPanelRenderer::value>(
        "EngagementPanelRenderer", "targetId",
        json::struct_variant<std::size_t{0}>("engagement-panel-macro-markers-description-chapters"),
        json::struct_variant<std::size_t{1}>("engagement-panel-comments-section"),
        json::fallback<std::size_t{2}>("none"));
    return schema.decode(value, out);
}

json::Status EngagementPanel::json_decode(const json::Value& value, EngagementPanel& out)
{
    static constexpr auto schema = json::record<EngagementPanel>(
        "EngagementPanel",
        json::required<&EngagementPanel::engagement_panel_section_list_renderer>("engagementPanelSectionListRenderer"));
    return schema.decode(value, out);
}

} // namespace skelda::response::video_details
