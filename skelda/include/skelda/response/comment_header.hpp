#pragma once

#include "skelda/response/continuation.hpp"

#include "json/decode.hpp"

#include <vector>

namespace skelda::response::video_details {

// One comment sort option, kept as the continuation it triggers.
struct CommentItemSectionHeaderMenuItem {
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

    friend bool operator==(const CommentItemSectionHeaderRenderer&, const CommentItemSectionHeaderRenderer&) = default;
    static json::Status json_decode(const json::Value& value, CommentItemSectionHeaderRenderer& out);
};

// The comments panel header; only its sort menu is read.
struct CommentItemSectionHeader {
    CommentItemSectionHeaderRenderer engagement_panel_title_header_renderer;

    const std::vector<CommentItemSectionHeaderMenuItem>& sort_options() const
    {
        return engagement_panel_title_header_renderer.menu.sort_filter_sub_menu_renderer.sub_menu_items;
    }

    friend bool operator==(const CommentItemSectionHeader&, const CommentItemSectionHeader&) = default;
    static json::Status json_decode(const json::Value& value, CommentItemSectionHeader& out);
};

} // namespace skelda::response::video_details
