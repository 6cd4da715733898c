/*
 * Models comments whose data is split over several entities of a page. A `CommentViewModel` names
 * the entities by key, and each `Payload` holds the data of one: the comment with its author and
 * counts, its surface with a voice reply transcript, or the state of the creator's heart. To build
 * a full comment, a reader first needs the page's payloads at hand by key, then looks up the keys
 * of the view model and joins what it finds.
 */
#pragma once

#include "skelda/model/text_component.hpp"
#include "skelda/response/thumbnail.hpp"

#include "json/decode.hpp"
#include "json/enums.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace skelda::response::video_details {

// A comment as keys into the entity payloads of the same page.
struct CommentViewModel {
    std::string comment_id;
    // This and the two strings below are keys, not comment data. A lookup can end without a match
    // or at a payload that holds `json::Skipped`, so each result needs a check before the join.
    std::string comment_key;
    std::string comment_surface_key;
    std::string toolbar_state_key;

    friend bool operator==(const CommentViewModel&, const CommentViewModel&) = default;
    static json::Status json_decode(const json::Value& value, CommentViewModel& out);
};

// For places where the view model sits one object deeper, as in `CommentThreadRenderer`;
// `CommentListItem` holds `CommentViewModel` without this wrapper.
struct CommentViewModelWrap {
    CommentViewModel comment_view_model;

    friend bool operator==(const CommentViewModelWrap&, const CommentViewModelWrap&) = default;
    static json::Status json_decode(const json::Value& value, CommentViewModelWrap& out);
};

struct CommentProperties {
    model::TextComponents content;
    std::string published_time;

    friend bool operator==(const CommentProperties&, const CommentProperties&) = default;
    static json::Status json_decode(const json::Value& value, CommentProperties& out);
};

struct CommentAuthor {
    std::string channel_id;
    std::string display_name;
    bool is_verified = false;
    bool is_artist = false;
    bool is_creator = false;

    friend bool operator==(const CommentAuthor&, const CommentAuthor&) = default;
    static json::Status json_decode(const json::Value& value, CommentAuthor& out);
};

// Both counts are display texts ("1.2K"), not numbers.
struct CommentToolbar {
    std::string like_count_notliked;
    std::string reply_count;

    friend bool operator==(const CommentToolbar&, const CommentToolbar&) = default;
    static json::Status json_decode(const json::Value& value, CommentToolbar& out);
};

struct CommentEntityPayload {
    CommentProperties properties;
    // The only optional part of the payload: without it there is no name or channel id to show,
    // though text, counts and avatar can still be used.
    std::optional<CommentAuthor> author;
    CommentToolbar toolbar;
    ImageView avatar;

    friend bool operator==(const CommentEntityPayload&, const CommentEntityPayload&) = default;
    static json::Status json_decode(const json::Value& value, CommentEntityPayload& out);
};

struct VoiceReplyContainer2 {
    model::TextComponents transcript_text;

    friend bool operator==(const VoiceReplyContainer2&, const VoiceReplyContainer2&) = default;
    static json::Status json_decode(const json::Value& value, VoiceReplyContainer2& out);
};

struct VoiceReplyContainer {
    VoiceReplyContainer2 voice_reply_container_view_model;

    friend bool operator==(const VoiceReplyContainer&, const VoiceReplyContainer&) = default;
    static json::Status json_decode(const json::Value& value, VoiceReplyContainer& out);
};

struct CommentSurfaceEntityPayload {
    // The same field name occurs on two levels, so the transcript is at
    // `voice_reply_container_view_model->voice_reply_container_view_model.transcript_text`; only
    // the outer level can be empty.
    std::optional<VoiceReplyContainer> voice_reply_container_view_model;

    friend bool operator==(const CommentSurfaceEntityPayload&, const CommentSurfaceEntityPayload&) = default;
    static json::Status json_decode(const json::Value& value, CommentSurfaceEntityPayload& out);
};

enum class HeartState : std::uint8_t { Unhearted, Hearted };

// Ties each enumerator to its text in the JSON; a new state needs both an enumerator and an entry
// here.
constexpr auto json_schema(HeartState)
{
    return json::unit_enum<HeartState>("HeartState", json::unit<HeartState::Unhearted>("TOOLBAR_HEART_STATE_UNHEARTED"),
                                       json::unit<HeartState::Hearted>("TOOLBAR_HEART_STATE_HEARTED"));
}

// The data of one entity key; keys of payloads this client does not read give `json::Skipped`,
// which is also what a payload holds before it is read, so that making one builds nothing (made
// by its own constructor: value-initialising the variant would first clear all of its bytes).
struct Payload {
    struct EngagementToolbarStateEntityPayload {
        // The heart lives in an entity of its own, so a comment whose toolbar state is not found
        // has to be taken as unhearted, as this default does.
        HeartState heart_state = HeartState::Unhearted;

        friend bool operator==(const EngagementToolbarStateEntityPayload&,
                               const EngagementToolbarStateEntityPayload&) = default;
        static json::Status json_decode(const json::Value& value, EngagementToolbarStateEntityPayload& out);
    };

    // `json::Skipped` must stay at index 0, which the initialiser below names. A payload does not
    // store its own key, so whoever collects payloads must keep the key beside each one.
    std::variant<json::Skipped, CommentEntityPayload, CommentSurfaceEntityPayload, EngagementToolbarStateEntityPayload>
        value{std::in_place_index<0>};

    friend bool operator==(const Payload&, const Payload&) = default;
    static json::Status json_decode(const json::Value& value, Payload& out);
};

} // namespace skelda::response::video_details
