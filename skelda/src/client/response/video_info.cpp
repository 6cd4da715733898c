/*
 * Turns the JSON for a video's title, view count, action buttons, owner and metadata rows into
 * typed structs. The json_decode methods list their keys in a static constexpr schema that fills
 * `out`, so no state is kept between calls, and nested types are reached through the fields of the
 * outer ones. VideoOwnerRenderer does more: it reads the owner into a private wire struct and then
 * folds two layouts into one. Like buttons are not unified in this way; they stay in the layout
 * they came in, as alternatives of TopLevelButton.
 */
#include "skelda/response/video_info.hpp"

#include "client/response/text_codecs.hpp"

#include "json/enums.hpp"
#include "json/record.hpp"

namespace skelda::response::video_details {
namespace {

// Codec that lets a field hold the bare label string: it decodes a whole AccessibilityText into a
// local and moves only accessibility_data.label out. ToggleButton uses it, so its member needs no
// nested struct.
struct AccessibilityLabel {
    static json::Status decode(const json::Value& value, std::string& out)
    {
        AccessibilityText text;
        // Returning here leaves `out` as it was, because the label is moved only after the object
        // has decoded.
        if (auto status = AccessibilityText::json_decode(value, text); !status) return status;
        out = std::move(text.accessibility_data.label);
        return {};
    }
};

// `avatarStack.avatarStackViewModel.avatars[].avatarViewModel.image`: the owners' avatars of a
// video made by several channels.
struct AvatarStackAvatars {
    // Order matters: VideoOwnerRenderer takes the first entry of `items` as the thumbnail.
    json::SilentSkippingList<AvatarViewModel> avatars;

    static json::Status json_decode(const json::Value& value, AvatarStackAvatars& out)
    {
        static constexpr auto schema = json::record<AvatarStackAvatars>(
            "AvatarStackAvatars", json::required<&AvatarStackAvatars::avatars>("avatars"));
        return schema.decode(value, out);
    }
};

// A level of its own because avatarStackViewModel is a separate object between avatarStack and the
// list of avatars.
struct AvatarStack {
    AvatarStackAvatars avatar_stack_view_model;

    static json::Status json_decode(const json::Value& value, AvatarStack& out)
    {
        static constexpr auto schema = json::record<AvatarStack>(
            "AvatarStack", json::required<&AvatarStack::avatar_stack_view_model>("avatarStackViewModel"));
        return schema.decode(value, out);
    }
};

// The owner as sent today: a single channel with `title` and `thumbnail`, or a collaboration
// with `attributedTitle`, `avatarStack` and the link beside them in `navigationEndpoint`.
struct VideoOwnerWire {
    // Both title forms end up as the same TextComponent, though through different codecs, so
    // either can be moved into VideoOwnerRenderer::title without conversion.
    std::optional<model::TextComponent> title;
    std::optional<model::TextComponent> attributed_title;
    std::optional<Thumbnails> thumbnail;
    std::optional<AvatarStack> avatar_stack;
    // Consulted only when attributed_title was chosen and came without a link of its own.
    std::optional<NavigationEndpoint> navigation_endpoint;
    std::optional<std::string> subscriber_count_text;
    json::SilentSkippingList<ChannelBadge> badges;

    static json::Status json_decode(const json::Value& value, VideoOwnerWire& out)
    {
        // Title and thumbnail are optional here because a layout may leave either key out;
        // VideoOwnerRenderer::json_decode checks afterwards that some form of each exists. The
        // collaboration keys avatarStack and navigationEndpoint use defaulted_on_error, so a
        // malformed one counts as absent and does not reject an owner that has a plain title and
        // thumbnail.
        static constexpr auto schema = json::record<VideoOwnerWire>(
            "VideoOwnerRenderer", json::optional<&VideoOwnerWire::title, FirstTextComponent>("title"),
            json::optional<&VideoOwnerWire::attributed_title, FirstAttributedComponent>("attributedTitle"),
            json::optional<&VideoOwnerWire::thumbnail>("thumbnail"),
            json::defaulted_on_error<&VideoOwnerWire::avatar_stack>("avatarStack"),
            json::defaulted_on_error<&VideoOwnerWire::navigation_endpoint>("navigationEndpoint"),
            json::defaulted<&VideoOwnerWire::subscriber_count_text, JoinedText>("subscriberCountText"),
            json::defaulted<&VideoOwnerWire::badges>("badges"));
        return schema.decode(value, out);
    }
};

} // namespace

json::Status ViewCountRenderer::json_decode(const json::Value& value, ViewCountRenderer& out)
{
    // A reply without isLive still decodes and leaves the flag at its default, whereas one without
    // viewCount is an error.
    static constexpr auto schema = json::record<ViewCountRenderer>(
        "ViewCountRenderer", json::required<&ViewCountRenderer::view_count, JoinedText>("viewCount"),
        json::defaulted<&ViewCountRenderer::is_live>("isLive"));
    return schema.decode(value, out);
}

json::Status ViewCount::json_decode(const json::Value& value, ViewCount& out)
{
    static constexpr auto schema = json::record<ViewCount>(
        "ViewCount", json::required<&ViewCount::video_view_count_renderer>("videoViewCountRenderer"));
    return schema.decode(value, out);
}

json::Status ToggleButton::json_decode(const json::Value& value, ToggleButton& out)
{
    // AccessibilityLabel unpacks the nested object, so accessibility_data is a plain string in
    // spite of its name.
    static constexpr auto schema = json::record<ToggleButton>(
        "ToggleButton", json::required<&ToggleButton::default_icon>("defaultIcon"),
        json::required<&ToggleButton::accessibility_data, AccessibilityLabel>("accessibilityData"));
    return schema.decode(value, out);
}

json::Status ToggleButtonWrap::json_decode(const json::Value& value, ToggleButtonWrap& out)
{
    static constexpr auto schema = json::record<ToggleButtonWrap>(
        "ToggleButtonWrap", json::required<&ToggleButtonWrap::toggle_button_renderer>("toggleButtonRenderer"));
    return schema.decode(value, out);
}

// Counterpart of ToggleButton in the view model layout. Here the accessibility text is a direct
// member of the JSON object, so no codec is needed to reach it.
json::Status ButtonViewModel::json_decode(const json::Value& value, ButtonViewModel& out)
{
    static constexpr auto schema = json::record<ButtonViewModel>(
        "ButtonViewModel", json::required<&ButtonViewModel::accessibility_text>("accessibilityText"));
    return schema.decode(value, out);
}

json::Status ButtonViewModelWrap::json_decode(const json::Value& value, ButtonViewModelWrap& out)
{
    static constexpr auto schema = json::record<ButtonViewModelWrap>(
        "ButtonViewModelWrap", json::required<&ButtonViewModelWrap::button_view_model>("buttonViewModel"));
    return schema.decode(value, out);
}

json::Status ToggleButtonViewModel::json_decode(const json::Value& value, ToggleButtonViewModel& out)
{
    static constexpr auto schema = json::record<ToggleButtonViewModel>(
        "ToggleButtonViewModel",
        json::required<&ToggleButtonViewModel::default_button_view_model>("defaultButtonViewModel"));
    return schema.decode(value, out);
}

// LikeButtonViewModel reads a key of the same name, toggleButtonViewModel. The name repeats on two
// nested levels of the JSON and each level has its own struct; merging them would look for
// defaultButtonViewModel one object too early.
json::Status ToggleButtonViewModelWrap::json_decode(const json::Value& value, ToggleButtonViewModelWrap& out)
{
    static constexpr auto schema = json::record<ToggleButtonViewModelWrap>(
        "ToggleButtonViewModelWrap",
        json::required<&ToggleButtonViewModelWrap::toggle_button_view_model>("toggleButtonViewModel"));
    return schema.decode(value, out);
}

json::Status LikeButtonViewModel::json_decode(const json::Value& value, LikeButtonViewModel& out)
{
    static constexpr auto schema = json::record<LikeButtonViewModel>(
        "LikeButtonViewModel", json::required<&LikeButtonViewModel::toggle_button_view_model>("toggleButtonViewModel"));
    return schema.decode(value, out);
}

// likeButtonViewModel repeats in the same way: SegmentedLikeDislikeButtonViewModel reads it once,
// and this wrapper reads it again one level further in.
json::Status LikeButtonViewModelWrap::json_decode(const json::Value& value, LikeButtonViewModelWrap& out)
{
    static constexpr auto schema = json::record<LikeButtonViewModelWrap>(
        "LikeButtonViewModelWrap",
        json::required<&LikeButtonViewModelWrap::like_button_view_model>("likeButtonViewModel"));
    return schema.decode(value, out);
}

// Uses variant_record because TopLevelButton lists it through struct_variant, whereas ToggleButton
// is listed through newtype and uses record. Keep the two sides in step when adding a button
// layout.
json::Status TopLevelButton::SegmentedLikeDislikeButtonRenderer::json_decode(const json::Value& value,
                                                                             SegmentedLikeDislikeButtonRenderer& out)
{
    static constexpr auto schema = json::variant_record<SegmentedLikeDislikeButtonRenderer>(
        "TopLevelButton::SegmentedLikeDislikeButtonRenderer",
        json::required<&SegmentedLikeDislikeButtonRenderer::like_button>("likeButton"));
    return schema.decode(value, out);
}

json::Status TopLevelButton::SegmentedLikeDislikeButtonViewModel::json_decode(const json::Value& value,
                                                                              SegmentedLikeDislikeButtonViewModel& out)
{
    static constexpr auto schema = json::variant_record<SegmentedLikeDislikeButtonViewModel>(
        "TopLevelButton::SegmentedLikeDislikeButtonViewModel",
        json::required<&SegmentedLikeDislikeButtonViewModel::like_button_view_model>("likeButtonViewModel"));
    return schema.decode(value, out);
}

json::Status TopLevelButton::json_decode(const json::Value& value, TopLevelButton& out)
{
    // The key found in the object selects the alternative, and the number says which alternative
    // of `value` it fills: an object with segmentedLikeDislikeButtonViewModel becomes alternative
    // 2. Reordering the alternatives in the type means renumbering here. Unlike YouTubeListItem,
    // this schema has no fallback entry, so a button under another key is not turned into an empty
    // item.
    static constexpr auto schema = json::keyed<&TopLevelButton::value>(
        "TopLevelButton", json::newtype<std::size_t{0}>("toggleButtonRenderer"),
        json::struct_variant<std::size_t{1}>("segmentedLikeDislikeButtonRenderer"),
        json::struct_variant<std::size_t{2}>("segmentedLikeDislikeButtonViewModel"));
    return schema.decode(value, out);
}

json::Status VideoActionsMenu::json_decode(const json::Value& value, VideoActionsMenu& out)
{
    static constexpr auto schema = json::record<VideoActionsMenu>(
        "VideoActionsMenu", json::required<&VideoActionsMenu::top_level_buttons>("topLevelButtons"));
    return schema.decode(value, out);
}

json::Status VideoActions::json_decode(const json::Value& value, VideoActions& out)
{
    static constexpr auto schema =
        json::record<VideoActions>("VideoActions", json::required<&VideoActions::menu_renderer>("menuRenderer"));
    return schema.decode(value, out);
}

json::Status VideoPrimaryInfoRenderer::json_decode(const json::Value& value, VideoPrimaryInfoRenderer& out)
{
    // View count and date may be absent, but a video without title or videoActions is rejected.
    static constexpr auto schema = json::variant_record<VideoPrimaryInfoRenderer>(
        "VideoResultsItem::VideoPrimaryInfoRenderer",
        json::required<&VideoPrimaryInfoRenderer::title, JoinedText>("title"),
        json::optional<&VideoPrimaryInfoRenderer::view_count>("viewCount"),
        json::required<&VideoPrimaryInfoRenderer::video_actions>("videoActions"),
        json::defaulted<&VideoPrimaryInfoRenderer::date_text, JoinedText>("dateText"));
    return schema.decode(value, out);
}

// Accepts both owner layouts and gives callers one shape. Title and thumbnail are chosen
// independently from VideoOwnerWire, the single-channel key first. A collaboration with
// attributedTitle, three avatars and a navigationEndpoint thus yields the attributed text, the
// endpoint as link if the text had none, and the first of the three images. After an error `out`
// may be partly filled, since the title is moved in before the thumbnail is checked.
json::Status VideoOwnerRenderer::json_decode(const json::Value& value, VideoOwnerRenderer& out)
{
    // Applied only to input that is not an object, to produce the status for the wrong kind. A key
    // added here alone has no effect on real owners; it must also go into VideoOwnerWire and be
    // moved to `out` below.
    static constexpr auto schema = json::record<VideoOwnerRenderer>(
        "VideoOwnerRenderer", json::required<&VideoOwnerRenderer::title, FirstTextComponent>("title"),
        json::required<&VideoOwnerRenderer::thumbnail>("thumbnail"),
        json::defaulted<&VideoOwnerRenderer::subscriber_count_text, JoinedText>("subscriberCountText"),
        json::defaulted<&VideoOwnerRenderer::badges>("badges"));
    if (value.kind() != json::Kind::object) return schema.decode(value, out);
    VideoOwnerWire wire;
    if (auto status = VideoOwnerWire::json_decode(value, wire); !status) return status;
    // A plain title wins when both forms are sent; attributedTitle and navigationEndpoint are then
    // ignored.
    if (wire.title) {
        out.title = std::move(*wire.title);
    } else if (wire.attributed_title) {
        out.title = std::move(*wire.attributed_title);
        // A link already found in the text is kept; the endpoint beside it only fills a gap.
        if (!out.title.link && wire.navigation_endpoint) {
            // Rebuilds the component from its own text, style and verification, so the endpoint is
            // the only new input. Only `text` is moved from; the other two are separate members
            // and can still be read in the same call.
            out.title = map_text_component(std::move(out.title.text), out.title.style, wire.navigation_endpoint,
                                           out.title.verification);
        }
    } else {
        // The error names the single-channel key in both layouts, so a collaboration without
        // attributedTitle is also reported as lacking `title`.
        return std::unexpected(json::missing_field("title"));
    }
    // Decided apart from the title, so a reply may mix layouts, for example attributedTitle with a
    // plain thumbnail.
    if (wire.thumbnail) {
        out.thumbnail = std::move(*wire.thumbnail);
    } else if (wire.avatar_stack && !wire.avatar_stack->avatar_stack_view_model.avatars.items.empty()) {
        // The result has room for one image set, so the first avatar stands for all the owners.
        out.thumbnail =
            std::move(wire.avatar_stack->avatar_stack_view_model.avatars.items.front().avatar_view_model.image);
    } else {
        // Also reached when avatarStack is present but its list is empty; the test above keeps
        // front() from being called on an empty list.
        return std::unexpected(json::missing_field("thumbnail"));
    }
    // These come from the same keys in both layouts, so they pass through without a fallback, and
    // a missing subscriber count stays empty.
    out.subscriber_count_text = std::move(wire.subscriber_count_text);
    out.badges = std::move(wire.badges);
    return {};
}

json::Status VideoOwner::json_decode(const json::Value& value, VideoOwner& out)
{
    static constexpr auto schema =
        json::record<VideoOwner>("VideoOwner", json::required<&VideoOwner::video_owner_renderer>("videoOwnerRenderer"));
    return schema.decode(value, out);
}

json::Status MetadataRowRenderer::json_decode(const json::Value& value, MetadataRowRenderer& out)
{
    // ListOf runs RunComponents on each entry of `contents`, so one row can hold several texts.
    static constexpr auto schema = json::record<MetadataRowRenderer>(
        "MetadataRowRenderer", json::required<&MetadataRowRenderer::contents, ListOf<RunComponents>>("contents"));
    return schema.decode(value, out);
}

json::Status MetadataRow::json_decode(const json::Value& value, MetadataRow& out)
{
    static constexpr auto schema = json::record<MetadataRow>(
        "MetadataRow", json::required<&MetadataRow::metadata_row_renderer>("metadataRowRenderer"));
    return schema.decode(value, out);
}

json::Status MetadataRowContainerRenderer::json_decode(const json::Value& value, MetadataRowContainerRenderer& out)
{
    static constexpr auto schema = json::record<MetadataRowContainerRenderer>(
        "MetadataRowContainerRenderer", json::required<&MetadataRowContainerRenderer::rows>("rows"));
    return schema.decode(value, out);
}

// Outermost level of the chain metadataRowContainer, metadataRowContainerRenderer, rows,
// metadataRowRenderer, contents. An error that gets this far is absorbed by
// VideoSecondaryInfoRenderer, which then leaves out the container.
json::Status MetadataRowContainer::json_decode(const json::Value& value, MetadataRowContainer& out)
{
    static constexpr auto schema = json::record<MetadataRowContainer>(
        "MetadataRowContainer",
        json::required<&MetadataRowContainer::metadata_row_container_renderer>("metadataRowContainerRenderer"));
    return schema.decode(value, out);
}

json::Status VideoSecondaryInfoRenderer::json_decode(const json::Value& value, VideoSecondaryInfoRenderer& out)
{
    // Owner and metadata container use defaulted_on_error, so trouble in either, such as an owner
    // with neither title form, costs that field and not the description. The two description keys
    // fill separate members through their own codecs, and no preference is applied here; choosing
    // between them is left to the code that reads the struct.
    static constexpr auto schema = json::variant_record<VideoSecondaryInfoRenderer>(
        "VideoResultsItem::VideoSecondaryInfoRenderer",
        json::defaulted_on_error<&VideoSecondaryInfoRenderer::owner>("owner"),
        json::optional<&VideoSecondaryInfoRenderer::description, RunComponents>("description"),
        json::defaulted<&VideoSecondaryInfoRenderer::attributed_description, AttributedComponents>(
            "attributedDescription"),
        json::defaulted_on_error<&VideoSecondaryInfoRenderer::metadata_row_container>("metadataRowContainer"));
    return schema.decode(value, out);
}

} // namespace skelda::response::video_details
