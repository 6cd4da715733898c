/*
 * Models the two information blocks of a video page: the primary one with title, views, date and
 * buttons, and the secondary one with owner, description and metadata rows. Most types are thin
 * layers that repeat the nesting of the JSON, so a reader walks down through them to the few
 * records holding text. The like button exists in an older renderer form and a view-model form,
 * and TopLevelButton brings both together as alternatives. Optionals and skipping lists mark the
 * parts that may be missing without losing the rest of a block.
 */
#pragma once

#include "skelda/model/text_component.hpp"
#include "skelda/response/badge.hpp"
#include "skelda/response/thumbnail.hpp"

#include "json/decode.hpp"
#include "json/lists.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace skelda::response::video_details {

struct ViewCountRenderer {
    // Kept as display text; turning it into a number is left to the reader of this record.
    std::string view_count;
    // Starts as false, so a count is taken for an ordinary video's unless the reply says
    // otherwise.
    bool is_live = false;

    friend bool operator==(const ViewCountRenderer&, const ViewCountRenderer&) = default;
    static json::Status json_decode(const json::Value& value, ViewCountRenderer& out);
};

struct ViewCount {
    ViewCountRenderer video_view_count_renderer;

    friend bool operator==(const ViewCount&, const ViewCount&) = default;
    static json::Status json_decode(const json::Value& value, ViewCount& out);
};

// A toggle button in renderer form; the accessibility text is kept as its label.
struct ToggleButton {
    // Tells which button this is, since the type is shared by buttons of different purpose; the
    // label alone is display text.
    Icon default_icon;
    std::string accessibility_data;

    friend bool operator==(const ToggleButton&, const ToggleButton&) = default;
    static json::Status json_decode(const json::Value& value, ToggleButton& out);
};

struct ToggleButtonWrap {
    ToggleButton toggle_button_renderer;

    friend bool operator==(const ToggleButtonWrap&, const ToggleButtonWrap&) = default;
    static json::Status json_decode(const json::Value& value, ToggleButtonWrap& out);
};

// The view-model like button: a chain of one-field records ending in its accessibility text.
struct ButtonViewModel {
    std::string accessibility_text;

    friend bool operator==(const ButtonViewModel&, const ButtonViewModel&) = default;
    static json::Status json_decode(const json::Value& value, ButtonViewModel& out);
};

struct ButtonViewModelWrap {
    ButtonViewModel button_view_model;

    friend bool operator==(const ButtonViewModelWrap&, const ButtonViewModelWrap&) = default;
    static json::Status json_decode(const json::Value& value, ButtonViewModelWrap& out);
};

// Keeps the button's default state; the record has no member for a toggled state.
struct ToggleButtonViewModel {
    ButtonViewModelWrap default_button_view_model;

    friend bool operator==(const ToggleButtonViewModel&, const ToggleButtonViewModel&) = default;
    static json::Status json_decode(const json::Value& value, ToggleButtonViewModel& out);
};

struct ToggleButtonViewModelWrap {
    ToggleButtonViewModel toggle_button_view_model;

    friend bool operator==(const ToggleButtonViewModelWrap&, const ToggleButtonViewModelWrap&) = default;
    static json::Status json_decode(const json::Value& value, ToggleButtonViewModelWrap& out);
};

// The name toggle_button_view_model occurs on two successive levels: here it is the wrapper, and
// inside the wrapper it is the button itself. Both steps are needed on the way to the text.
struct LikeButtonViewModel {
    ToggleButtonViewModelWrap toggle_button_view_model;

    friend bool operator==(const LikeButtonViewModel&, const LikeButtonViewModel&) = default;
    static json::Status json_decode(const json::Value& value, LikeButtonViewModel& out);
};

struct LikeButtonViewModelWrap {
    LikeButtonViewModel like_button_view_model;

    // Walks the six members from this wrapper to the text, so callers need not know the nesting.
    // The links are held by value, so there is nothing to check for null; an unfilled button gives
    // an empty string. The reference is valid as long as this object is.
    const std::string& accessibility_text() const
    {
        return like_button_view_model.toggle_button_view_model.toggle_button_view_model.default_button_view_model
            .button_view_model.accessibility_text;
    }

    friend bool operator==(const LikeButtonViewModelWrap&, const LikeButtonViewModelWrap&) = default;
    static json::Status json_decode(const json::Value& value, LikeButtonViewModelWrap& out);
};

// One button of the action row, chosen by its single key.
struct TopLevelButton {
    // The like button here is the same ToggleButton that can also stand in the row by itself, one
    // wrapper deeper. The record has no member for the dislike half.
    struct SegmentedLikeDislikeButtonRenderer {
        ToggleButtonWrap like_button;
        friend bool operator==(const SegmentedLikeDislikeButtonRenderer&,
                               const SegmentedLikeDislikeButtonRenderer&) = default;
        static json::Status json_decode(const json::Value& value, SegmentedLikeDislikeButtonRenderer& out);
    };
    struct SegmentedLikeDislikeButtonViewModel {
        LikeButtonViewModelWrap like_button_view_model;
        friend bool operator==(const SegmentedLikeDislikeButtonViewModel&,
                               const SegmentedLikeDislikeButtonViewModel&) = default;
        static json::Status json_decode(const json::Value& value, SegmentedLikeDislikeButtonViewModel& out);
    };

    // The label's place depends on the alternative: accessibility_data for a ToggleButton,
    // like_button.toggle_button_renderer.accessibility_data for the renderer pair,
    // like_button_view_model.accessibility_text() for the view-model pair. Code looking for likes
    // has to handle the three, and a new alternative needs its own branch there.
    std::variant<ToggleButton, SegmentedLikeDislikeButtonRenderer, SegmentedLikeDislikeButtonViewModel> value;

    friend bool operator==(const TopLevelButton&, const TopLevelButton&) = default;
    static json::Status json_decode(const json::Value& value, TopLevelButton& out);
};

struct VideoActionsMenu {
    // A button of another kind fails to decode and is dropped, so positions in this list do not
    // match those in the reply; search by content, not by index.
    json::SilentSkippingList<TopLevelButton> top_level_buttons;

    friend bool operator==(const VideoActionsMenu&, const VideoActionsMenu&) = default;
    static json::Status json_decode(const json::Value& value, VideoActionsMenu& out);
};

struct VideoActions {
    VideoActionsMenu menu_renderer;

    friend bool operator==(const VideoActions&, const VideoActions&) = default;
    static json::Status json_decode(const json::Value& value, VideoActions& out);
};

// Title, view count, date and action row of the video.
struct VideoPrimaryInfoRenderer {
    std::string title;
    // Check before use: nullopt means no count was kept, which is not the same as a count of zero.
    std::optional<ViewCount> view_count;
    // Not an optional: a video without usable buttons shows as an empty top_level_buttons list.
    VideoActions video_actions;
    // Display text, not a parsed date.
    std::optional<std::string> date_text;

    friend bool operator==(const VideoPrimaryInfoRenderer&, const VideoPrimaryInfoRenderer&) = default;
    static json::Status json_decode(const json::Value& value, VideoPrimaryInfoRenderer& out);
};

// The owner channel; a collaboration's names and avatars come as an attributed title and an
// avatar stack, of which the first avatar is kept.
struct VideoOwnerRenderer {
    model::TextComponent title;
    // May hold no variants, so check before taking one.
    Thumbnails thumbnail;
    // Apart from the name and avatar, the count can be missing; nullopt must not be shown as zero
    // subscribers.
    std::optional<std::string> subscriber_count_text;
    json::SilentSkippingList<ChannelBadge> badges;

    friend bool operator==(const VideoOwnerRenderer&, const VideoOwnerRenderer&) = default;
    static json::Status json_decode(const json::Value& value, VideoOwnerRenderer& out);
};

struct VideoOwner {
    VideoOwnerRenderer video_owner_renderer;

    friend bool operator==(const VideoOwner&, const VideoOwner&) = default;
    static json::Status json_decode(const json::Value& value, VideoOwner& out);
};

struct MetadataRowRenderer {
    // Two levels of list: an entry is one value of the row, and that value is itself a sequence of
    // text components, so links inside it survive.
    std::vector<model::TextComponents> contents;

    friend bool operator==(const MetadataRowRenderer&, const MetadataRowRenderer&) = default;
    static json::Status json_decode(const json::Value& value, MetadataRowRenderer& out);
};

struct MetadataRow {
    MetadataRowRenderer metadata_row_renderer;

    friend bool operator==(const MetadataRow&, const MetadataRow&) = default;
    static json::Status json_decode(const json::Value& value, MetadataRow& out);
};

struct MetadataRowContainerRenderer {
    // A plain vector, unlike the skipping lists above, so this type gives no promise that a bad
    // row is dropped by itself.
    std::vector<MetadataRow> rows;

    friend bool operator==(const MetadataRowContainerRenderer&, const MetadataRowContainerRenderer&) = default;
    static json::Status json_decode(const json::Value& value, MetadataRowContainerRenderer& out);
};

struct MetadataRowContainer {
    MetadataRowContainerRenderer metadata_row_container_renderer;

    friend bool operator==(const MetadataRowContainer&, const MetadataRowContainer&) = default;
    static json::Status json_decode(const json::Value& value, MetadataRowContainer& out);
};

// Owner channel, description (in either text form) and the rows under it. An owner that does
// not decode is left out rather than costing the description and rows.
struct VideoSecondaryInfoRenderer {
    std::optional<VideoOwner> owner;
    // The two forms are kept apart and not merged here, so a reader has to look at both; they
    // share one type, which lets the same code handle whichever is present.
    std::optional<model::TextComponents> description;
    std::optional<model::TextComponents> attributed_description;
    std::optional<MetadataRowContainer> metadata_row_container;

    friend bool operator==(const VideoSecondaryInfoRenderer&, const VideoSecondaryInfoRenderer&) = default;
    static json::Status json_decode(const json::Value& value, VideoSecondaryInfoRenderer& out);
};

} // namespace skelda::response::video_details
