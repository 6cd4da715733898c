/*
 * Models the header of the comments panel, from which a reader takes the comment count and the
 * sort options. The nested types follow the JSON objects one level at a time, and `sort_options()`
 * walks through them to the list at the bottom. Choosing an option means requesting the
 * continuation that the option holds.
 */
#pragma once

#include "skelda/response/continuation.hpp"

#include "json/decode.hpp"

#include <optional>
#include <string>
#include <vector>

namespace skelda::response::video_details {

// One comment sort option, kept as the continuation it triggers.
struct CommentItemSectionHeaderMenuItem {
    // No label is kept with the endpoint, so options can be told apart only by their position in
    // `sub_menu_items`; reordering that list would lose which sort is which.
    ContinuationEndpoint service_endpoint;

    friend bool operator==(const CommentItemSectionHeaderMenuItem&, const CommentItemSectionHeaderMenuItem&) = default;
    static json::Status json_decode(const json::Value& value, CommentItemSectionHeaderMenuItem& out);
};

struct CommentItemSectionHeaderMenuRenderer {
    std::vector<CommentItemSectionHeaderMenuItem> sub_menu_items;

    friend bool operator==(const CommentItemSectionHeaderMenuRenderer&,
                           const CommentItemSectionHeaderMenuRenderer&) = default;
    static json::Status json_decode(const json::Value& value, CommentItemSectionHeaderMenuRenderer& out);
};

struct CommentItemSectionHeaderMenu {
    CommentItemSectionHeaderMenuRenderer sort_filter_sub_menu_renderer;

    friend bool operator==(const CommentItemSectionHeaderMenu&, const CommentItemSectionHeaderMenu&) = default;
    static json::Status json_decode(const json::Value& value, CommentItemSectionHeaderMenu& out);
};

struct CommentItemSectionHeaderRenderer {
    CommentItemSectionHeaderMenu menu;
    // The comment count ("2k"); real pages carry it here, not in an entry-point section.
    std::optional<std::string> contextual_info;

    friend bool operator==(const CommentItemSectionHeaderRenderer&, const CommentItemSectionHeaderRenderer&) = default;
    static json::Status json_decode(const json::Value& value, CommentItemSectionHeaderRenderer& out);
};

// The comments panel header: its sort menu and the comment count beside the title.
struct CommentItemSectionHeader {
    CommentItemSectionHeaderRenderer engagement_panel_title_header_renderer;

    // Returns the list inside this header without copying it, so the reference must not outlive
    // the header. On a header that was not filled in, the list is empty.
    const std::vector<CommentItemSectionHeaderMenuItem>& sort_options() const
    {
        return engagement_panel_title_header_renderer.menu.sort_filter_sub_menu_renderer.sub_menu_items;
    }

    friend bool operator==(const CommentItemSectionHeader&, const CommentItemSectionHeader&) = default;
    static json::Status json_decode(const json::Value& value, CommentItemSectionHeader& out);
};

} // namespace skelda::response::video_details
