/*
 * Defines the two closed sets of commands as variants of plain comparable structs: actions and
 * operations. The alternative index links the parts: name_of uses it to look up the name tables,
 * and the two masks use it as a bit number. Order is therefore part of the meaning, and a new
 * alternative belongs at the end, together with its name. Inserting one in the middle would shift
 * the names and mask bits of those behind it.
 */
#pragma once

#include "library/vocabulary.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace ambro {

// Library actions (contract "ambro.action"); the alternative index is the stable variant index.
namespace action {
// Index 0, whose bit is set in refused_action_mask. It names the video but not the wanted state,
// which SetVideoLiked carries.
struct LikeVideo {
    std::string video_id;
    friend bool operator==(const LikeVideo&, const LikeVideo&) = default;
};
// Carries the resulting state, so the same value can be applied twice with one outcome.
struct SetVideoLiked {
    std::string video_id;
    bool liked = false;
    friend bool operator==(const SetVideoLiked&, const SetVideoLiked&) = default;
};
// Index 2, a collaborative action by its bit in collaborative_action_mask.
struct AddToQueue {
    std::string video_id;
    friend bool operator==(const AddToQueue&, const AddToQueue&) = default;
};
// Index 3, collaborative like AddToQueue, but able to express removal through queued.
struct SetQueueMembership {
    std::string video_id;
    bool queued = false;
    friend bool operator==(const SetQueueMembership&, const SetQueueMembership&) = default;
};
// Index 4, refused by the shared document's mask. It names its owner, unlike
// operation::RecordHistory, which holds just a video id.
struct SetHistoryEntry {
    std::string owner_id;
    std::string video_id;
    std::uint64_t watched_at_ms = 0;
    bool present = false;
    std::string mutation_id;
    friend bool operator==(const SetHistoryEntry&, const SetHistoryEntry&) = default;
};
// Index 5, also refused. Its owner, time and id tell it apart from operation::ClearHistory, which
// has no fields.
struct ClearHistory {
    std::string owner_id;
    std::uint64_t cleared_at_ms = 0;
    std::string clear_id;
    friend bool operator==(const ClearHistory&, const ClearHistory&) = default;
};
// Index 6, refused as a toggle: its effect depends on the state it meets. SetSubscription states
// the result instead.
struct ToggleSubscription {
    std::string channel_id;
    friend bool operator==(const ToggleSubscription&, const ToggleSubscription&) = default;
};
struct SetSubscription {
    std::string channel_id;
    bool subscribed = false;
    friend bool operator==(const SetSubscription&, const SetSubscription&) = default;
};
struct SetSetting {
    SettingFlag setting = SettingFlag::SponsorBlock;
    bool enabled = false;
    friend bool operator==(const SetSetting&, const SetSetting&) = default;
};
// Index 9, the last bit in refused_action_mask. It has no payload, so the resulting quality cannot
// be read from it; SetPreferredQuality names one.
struct CyclePreferredQuality {
    friend bool operator==(const CyclePreferredQuality&, const CyclePreferredQuality&) = default;
};
// The quality is a free string rather than an enum, so this type itself rules out no value.
struct SetPreferredQuality {
    std::string quality;
    friend bool operator==(const SetPreferredQuality&, const SetPreferredQuality&) = default;
};
struct SetSponsorCategory {
    SponsorCategory category = SponsorCategory::Sponsor;
    SponsorMode mode = SponsorMode::Skip;
    friend bool operator==(const SetSponsorCategory&, const SetSponsorCategory&) = default;
};
// Identifies the comment both by position and by id. The video id and index are the two parts that
// comment_key joins, for instance "v1#3".
struct LikeComment {
    std::string video_id;
    std::uint64_t index = 0;
    std::string comment_id;
    friend bool operator==(const LikeComment&, const LikeComment&) = default;
};
// Needs just the comment id, with no video or index beside it.
struct SetCommentLiked {
    std::string comment_id;
    bool liked = false;
    friend bool operator==(const SetCommentLiked&, const SetCommentLiked&) = default;
};
// Index 14, collaborative. It holds the text but no reply id; reply_id_for derives one from a
// comment key and a text.
struct ReplyToComment {
    std::string video_id;
    std::uint64_t index = 0;
    std::string comment_id;
    std::string text;
    friend bool operator==(const ReplyToComment&, const ReplyToComment&) = default;
};
// Index 15, collaborative. Since reply_id_for is deterministic, the same text under the same key
// gives the same reply id, while another text gives a different hash input.
struct SetCommentReply {
    std::string comment_id;
    std::string reply_id;
    std::string text;
    bool active = false;
    friend bool operator==(const SetCommentReply&, const SetCommentReply&) = default;
};
} // namespace action

using AmbroAction =
    std::variant<action::LikeVideo, action::SetVideoLiked, action::AddToQueue, action::SetQueueMembership,
                 action::SetHistoryEntry, action::ClearHistory, action::ToggleSubscription, action::SetSubscription,
                 action::SetSetting, action::CyclePreferredQuality, action::SetPreferredQuality,
                 action::SetSponsorCategory, action::LikeComment, action::SetCommentLiked, action::ReplyToComment,
                 action::SetCommentReply>;

// Application commands (contract "ambro.operation").
namespace operation {
struct TogglePlayback {
    friend bool operator==(const TogglePlayback&, const TogglePlayback&) = default;
};
struct ToggleSidebar {
    friend bool operator==(const ToggleSidebar&, const ToggleSidebar&) = default;
};
struct Share {
    std::string video_id;
    friend bool operator==(const Share&, const Share&) = default;
};
// Holds a variant inside a variant, so its rendering and its JSON nest the route within this
// command.
struct Navigate {
    ViewRoute route;
    friend bool operator==(const Navigate&, const Navigate&) = default;
};
struct OpenVideo {
    std::string video_id;
    friend bool operator==(const OpenVideo&, const OpenVideo&) = default;
};
struct OpenChannel {
    std::string channel_id;
    friend bool operator==(const OpenChannel&, const OpenChannel&) = default;
};
struct OpenPlaylist {
    std::string playlist_id;
    friend bool operator==(const OpenPlaylist&, const OpenPlaylist&) = default;
};
struct Download {
    std::string video_id;
    friend bool operator==(const Download&, const Download&) = default;
};
// The invite is a secret. debug_text prints a marker in its place, and to_json wipes the tree it
// built from it. The debug branch for this type lists its fields by hand, so a field added here
// does not show up there by itself.
struct PairDevice {
    std::string invite;
    friend bool operator==(const PairDevice&, const PairDevice&) = default;
};
struct SyncDevices {
    friend bool operator==(const SyncDevices&, const SyncDevices&) = default;
};
struct ApproveDevice {
    std::string peer_id;
    friend bool operator==(const ApproveDevice&, const ApproveDevice&) = default;
};
struct RevokeDevice {
    std::string peer_id;
    friend bool operator==(const RevokeDevice&, const RevokeDevice&) = default;
};
struct RecordHistory {
    std::string video_id;
    friend bool operator==(const RecordHistory&, const RecordHistory&) = default;
};
struct RemoveHistory {
    std::string video_id;
    friend bool operator==(const RemoveHistory&, const RemoveHistory&) = default;
};
// Shares its name with action::ClearHistory, so the name alone does not identify a payload; the
// contract string has to go with it.
struct ClearHistory {
    friend bool operator==(const ClearHistory&, const ClearHistory&) = default;
};
} // namespace operation

using AmbroOperation =
    std::variant<operation::TogglePlayback, operation::ToggleSidebar, operation::Share, operation::Navigate,
                 operation::OpenVideo, operation::OpenChannel, operation::OpenPlaylist, operation::Download,
                 operation::PairDevice, operation::SyncDevices, operation::ApproveDevice, operation::RevokeDevice,
                 operation::RecordHistory, operation::RemoveHistory, operation::ClearHistory>;

// The contract travels beside the JSON payload and selects its decoder.
inline constexpr std::string_view action_contract = "ambro.action";
inline constexpr std::string_view operation_contract = "ambro.operation";

// Must list the names in the order of AmbroAction. The array size is fixed at 16, so a missing
// entry would compile and leave an empty name.
inline constexpr std::array<std::string_view, 16> action_names{
    "LikeVideo",       "SetVideoLiked",         "AddToQueue",          "SetQueueMembership",
    "SetHistoryEntry", "ClearHistory",          "ToggleSubscription",  "SetSubscription",
    "SetSetting",      "CyclePreferredQuality", "SetPreferredQuality", "SetSponsorCategory",
    "LikeComment",     "SetCommentLiked",       "ReplyToComment",      "SetCommentReply",
};
// Follows the order of AmbroOperation in the same way.
inline constexpr std::array<std::string_view, 15> operation_names{
    "TogglePlayback", "ToggleSidebar", "Share",         "Navigate",      "OpenVideo",
    "OpenChannel",    "OpenPlaylist",  "Download",      "PairDevice",    "SyncDevices",
    "ApproveDevice",  "RevokeDevice",  "RecordHistory", "RemoveHistory", "ClearHistory",
};

constexpr std::string_view name_of(const AmbroAction& action) { return action_names[action.index()]; }
constexpr std::string_view name_of(const AmbroOperation& operation) { return operation_names[operation.index()]; }

// Variant indexes the shared library document refuses (legacy toggles and history).
inline constexpr std::uint32_t refused_action_mask = 0x271;
// Variant indexes whose changes travel to collaborators.
inline constexpr std::uint32_t collaborative_action_mask = 0xC00C;

// Shifts the mask so that the action's own bit comes lowest. 0xC00C has bits 2, 3, 14 and 15 set:
// SetQueueMembership at 3 gives true, LikeComment at 12 gives false.
constexpr bool is_collaborative(const AmbroAction& action)
{
    return ((collaborative_action_mask >> action.index()) & 1u) != 0;
}

// The document key of a comment without id: "{video_id}#{index}".
std::string comment_key(std::string_view video_id, std::uint64_t index);
// "reply-" and the 16 hex digits of FNV-1a 64 over the key, a 0xFF separator and the text.
std::string reply_id_for(std::string_view comment_key, std::string_view text);

// Record-style renderings: the variant name, then its fields by name.
std::string debug_text(const ViewRoute& route);
std::string debug_text(const AmbroAction& action);
std::string debug_text(const AmbroOperation& operation);

} // namespace ambro
