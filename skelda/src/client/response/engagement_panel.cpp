/*
 * Decodes engagement panels, the chapter lists inside them, and the item sections that lead to
 * comments. Most types are plain records, with WholeSeconds and NoteText plugged in as codecs
 * where a value comes in more than one form. A panel needs more care because its name may stand in
 * targetId or in identifier.tag: panel_tag collects both, then
 * EngagementPanelRenderer::json_decode picks the alternative, with targetId taking precedence.
 * Panels with no known name decode successfully as skipped.
 */
#include "skelda/response/engagement_panel.hpp"

#include "client/response/text_codecs.hpp"

#include "json/error.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

namespace skelda::response::video_details {
namespace {

// Chapter starts: whole seconds, or a fraction for the chapters the service made itself
// (525.83), which starts at its whole second.
struct WholeSeconds {
    static json::Status decode(const json::Value& value, std::uint32_t& out)
    {
        // Values that are not floating, wrong types included, go to the ordinary integer decoding,
        // which supplies its own status.
        if (value.kind() != json::Kind::floating) return json::decode_into(value, out);
        double seconds = value.number();
        // Written as a negation so that NaN, for which every comparison is false, is refused as
        // well. Both bounds must hold before the cast below, since converting a double outside the
        // range of the target type is undefined. The sign is tested before rounding: -0.5 is
        // refused, and 4294967295.5 is too large although its floor would fit.
        if (!(seconds >= 0) || seconds > std::numeric_limits<std::uint32_t>::max())
            return std::unexpected(json::invalid_value(value, "seconds"));
        out = static_cast<std::uint32_t>(std::floor(seconds));
        return {};
    }
};

// A note in runs or as one simple text; either way a list of components.
struct NoteText {
    // Tries runs first and falls back to simple text when runs fail or yield nothing. On success
    // the list is therefore never empty, and if both attempts fail the caller sees the error from
    // JoinedText.
    static json::Status decode(const json::Value& value, model::TextComponents& out)
    {
        if (auto status = RunComponents::decode(value, out); status && !out.empty()) return status;
        std::string joined;
        if (auto status = JoinedText::decode(value, joined); !status) return status;
        // The assignment also clears away whatever the attempt at runs may have left in out.
        out = {model::TextComponent::plain(std::move(joined))};
        return {};
    }
};

} // namespace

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

json::Status ItemSectionMessage::MessageRenderer::json_decode(const json::Value& value, MessageRenderer& out)
{
    // NoteText lets the message arrive in either text form; a message readable in neither fails
    // the renderer.
    static constexpr auto schema = json::record<MessageRenderer>(
        "ItemSectionMessage::MessageRenderer", json::required<&MessageRenderer::text, NoteText>("text"));
    return schema.decode(value, out);
}

json::Status ItemSectionMessage::json_decode(const json::Value& value, ItemSectionMessage& out)
{
    static constexpr auto schema = json::record<ItemSectionMessage>(
        "ItemSectionMessage", json::required<&ItemSectionMessage::message_renderer>("messageRenderer"));
    return schema.decode(value, out);
}

json::Status CommentSectionEntry::json_decode(const json::Value& value, CommentSectionEntry& out)
{
    // Untagged: the JSON carries no name for the alternative, so the required keys of the
    // candidate types have to keep them apart.
    static constexpr auto schema = json::untagged<&CommentSectionEntry::value>("CommentSectionEntry");
    return schema.decode(value, out);
}

json::Status ItemSection::json_decode(const json::Value& value, ItemSection& out)
{
    // The value of sectionIdentifier selects the variant position given by the number, so these
    // must follow the order of alternatives in ItemSection::value. The entry "none" is a unit and
    // has no fields to decode.
    static constexpr auto schema = json::tagged<&ItemSection::value>(
        "ItemSection", "sectionIdentifier", json::struct_variant<std::size_t{0}>("comments-entry-point"),
        json::struct_variant<std::size_t{1}>("comment-item-section"), json::unit<std::size_t{2}>("none"));
    return schema.decode(value, out);
}

json::Status MacroMarkersListItemWatchEndpoint::json_decode(const json::Value& value,
                                                            MacroMarkersListItemWatchEndpoint& out)
{
    // Without WholeSeconds, a fractional start time would go to plain integer decoding.
    static constexpr auto schema = json::record<MacroMarkersListItemWatchEndpoint>(
        "MacroMarkersListItemWatchEndpoint",
        json::required<&MacroMarkersListItemWatchEndpoint::start_time_seconds, WholeSeconds>("startTimeSeconds"));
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
    // Start time and title are what make a chapter, so they are required; a missing thumbnail
    // leaves the default.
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

namespace {

// These names are compared with targetId as well as identifier.tag. The first two also serve as
// tags in the schema, while the auto-chapters name is matched by hand in both places.
constexpr std::string_view description_chapters_tag = "engagement-panel-macro-markers-description-chapters";
constexpr std::string_view comments_tag = "engagement-panel-comments-section";
constexpr std::string_view auto_chapters_tag = "engagement-panel-macro-markers-auto-chapters";

// Keeps the count of targetId entries beside the last value seen, so that a repeated key can be
// told from a single one. target_id is set exactly when the count is above zero.
struct PanelTag {
    std::size_t target_ids = 0;
    std::optional<json::Value> target_id;
    std::optional<std::string_view> identifier_tag;
};

// The `targetId` entries and the `identifier.tag` string of a panel object.
PanelTag panel_tag(const json::Value& panel)
{
    PanelTag tag;
    for (json::Member member : panel.members()) {
        if (member.key == "targetId") {
            // Counted whatever its kind: even a targetId that is a number or null keeps the
            // decoder from turning to identifier.tag.
            ++tag.target_ids;
            tag.target_id = member.value;
        } else if (member.key == "identifier" && member.value.kind() == json::Kind::object && !tag.identifier_tag) {
            for (json::Member inner : member.value.members()) {
                // A tag that is not a string is passed over, and the first string found is kept.
                if (inner.key == "tag" && inner.value.kind() == json::Kind::string) {
                    tag.identifier_tag = inner.value.string();
                    // Leaves the inner loop only. The outer one must go on, because targetId may
                    // come after identifier.
                    break;
                }
            }
        }
    }
    return tag;
}

// Replaces the held alternative before reading, so after a failure out contains a Variant that may
// be partly filled, and its former value is gone. The key targetId is passed along because the
// tagged schema below uses the same key as its tag.
template <class Variant>
json::Status decode_panel(const json::Value& panel, EngagementPanelRenderer& out)
{
    auto& payload = out.value.emplace<Variant>();
    return json::schema<Variant>.decode_object(panel, payload, std::string_view("targetId"));
}

} // namespace

json::Status EngagementPanelRenderer::json_decode(const json::Value& value, EngagementPanelRenderer& out)
{
    // Position 2 is absent because auto chapters are picked by hand below. Other tags reach the
    // fallback at position 3.
    static constexpr auto schema = json::tagged<&EngagementPanelRenderer::value>(
        "EngagementPanelRenderer", "targetId", json::struct_variant<std::size_t{0}>(description_chapters_tag),
        json::struct_variant<std::size_t{1}>(comments_tag), json::fallback<std::size_t{3}>("none"));
    // The schema supplies the status for a value that is not an object, and panel_tag can then
    // rely on having members to walk.
    if (value.kind() != json::Kind::object) return schema.decode(value, out);
    PanelTag tag = panel_tag(value);
    // The order of tests matters: the count of one guarantees that target_id is set, and the kind
    // check comes before its text is read.
    if (tag.target_ids == 1 && tag.target_id->kind() == json::Kind::string &&
        tag.target_id->string() == auto_chapters_tag) {
        return decode_panel<EngagementPanelMacroMarkersAutoChapters>(value, out);
    }
    // One or more targetId entries settle the matter here, even if repeated or unknown. A panel
    // with targetId "x" and the comments name under identifier.tag goes to the fallback, not to
    // the comments alternative.
    if (tag.target_ids > 0) return schema.decode(value, out);
    // Most panels name themselves only under `identifier.tag`.
    if (tag.identifier_tag == description_chapters_tag) {
        return decode_panel<EngagementPanelMacroMarkersDescriptionChapters>(value, out);
    }
    if (tag.identifier_tag == comments_tag) return decode_panel<EngagementPanelCommentsSection>(value, out);
    if (tag.identifier_tag == auto_chapters_tag)
        return decode_panel<EngagementPanelMacroMarkersAutoChapters>(value, out);
    // An unknown panel is marked as skipped and reported as success, so that it does not make the
    // surrounding reply fail.
    out.value.emplace<json::Skipped>();
    return {};
}

json::Status EngagementPanel::json_decode(const json::Value& value, EngagementPanel& out)
{
    static constexpr auto schema = json::record<EngagementPanel>(
        "EngagementPanel",
        json::required<&EngagementPanel::engagement_panel_section_list_renderer>("engagementPanelSectionListRenderer"));
    return schema.decode(value, out);
}

} // namespace skelda::response::video_details
