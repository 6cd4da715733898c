/*
 * Decodes the header of a comment section, whose useful data are the endpoints of the sort menu
 * and a line of contextual text. The JSON wraps these in several single-key objects, and the
 * structs follow that nesting one to one. The links down to an item's serviceEndpoint are
 * required, so a failure in one level becomes the failure of the level above it.
 */
#include "skelda/response/comment_header.hpp"

#include "client/response/text_codecs.hpp"

#include "json/record.hpp"

namespace skelda::response::video_details {

// An item is reduced to its service endpoint; its other keys, such as a label, have no member
// here, so items can be told apart only by endpoint or by position in the list.
json::Status CommentItemSectionHeaderMenuItem::json_decode(const json::Value& value,
                                                           CommentItemSectionHeaderMenuItem& out)
{
    static constexpr auto schema = json::record<CommentItemSectionHeaderMenuItem>(
        "CommentItemSectionHeaderMenuItem",
        json::required<&CommentItemSectionHeaderMenuItem::service_endpoint>("serviceEndpoint"));
    return schema.decode(value, out);
}

json::Status CommentItemSectionHeaderMenuRenderer::json_decode(const json::Value& value,
                                                               CommentItemSectionHeaderMenuRenderer& out)
{
    static constexpr auto schema = json::record<CommentItemSectionHeaderMenuRenderer>(
        "CommentItemSectionHeaderMenuRenderer",
        json::required<&CommentItemSectionHeaderMenuRenderer::sub_menu_items>("subMenuItems"));
    return schema.decode(value, out);
}

json::Status CommentItemSectionHeaderMenu::json_decode(const json::Value& value, CommentItemSectionHeaderMenu& out)
{
    static constexpr auto schema = json::record<CommentItemSectionHeaderMenu>(
        "CommentItemSectionHeaderMenu",
        json::required<&CommentItemSectionHeaderMenu::sort_filter_sub_menu_renderer>("sortFilterSubMenuRenderer"));
    return schema.decode(value, out);
}

json::Status CommentItemSectionHeaderRenderer::json_decode(const json::Value& value,
                                                           CommentItemSectionHeaderRenderer& out)
{
    // The menu is required, but the contextual text is defaulted_on_error: text that JoinedText
    // cannot read leaves the default value and the menu survives. Code using contextual_info must
    // therefore cope with the default.
    static constexpr auto schema = json::record<CommentItemSectionHeaderRenderer>(
        "CommentItemSectionHeaderRenderer", json::required<&CommentItemSectionHeaderRenderer::menu>("menu"),
        json::defaulted_on_error<&CommentItemSectionHeaderRenderer::contextual_info, JoinedText>("contextualInfo"));
    return schema.decode(value, out);
}

json::Status CommentItemSectionHeader::json_decode(const json::Value& value, CommentItemSectionHeader& out)
{
    static constexpr auto schema = json::record<CommentItemSectionHeader>(
        "CommentItemSectionHeader", json::required<&CommentItemSectionHeader::engagement_panel_title_header_renderer>(
                                        "engagementPanelTitleHeaderRenderer"));
    return schema.decode(value, out);
}

} // namespace skelda::response::video_details
