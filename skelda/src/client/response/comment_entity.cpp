/*
 * Turns the JSON of comment view models and comment entities into structs. A json_decode here
 * holds one constexpr schema, which pairs struct members with their JSON keys, and passes the
 * schema's status straight back. Payload is the way in for entities: it picks a variant
 * alternative by the key it finds, and that alternative's own decoder reads the content. A failure
 * travels upward through required members, and read_mutation drops a mutation whose payload does
 * not decode, so marking a member required puts the whole entity at stake.
 */
#include "skelda/response/comment_entity.hpp"

#include "client/response/text_codecs.hpp"

#include "json/record.hpp"

namespace skelda::response::video_details {

// A view model carries keys and no text: content, author and counts are read by
// CommentEntityPayload instead. The four members are declared required, so a comment lacking one
// of these keys is refused.
json::Status CommentViewModel::json_decode(const json::Value& value, CommentViewModel& out)
{
    static constexpr auto schema =
        json::record<CommentViewModel>("CommentViewModel", json::required<&CommentViewModel::comment_id>("commentId"),
                                       json::required<&CommentViewModel::comment_key>("commentKey"),
                                       json::required<&CommentViewModel::comment_surface_key>("commentSurfaceKey"),
                                       json::required<&CommentViewModel::toolbar_state_key>("toolbarStateKey"));
    return schema.decode(value, out);
}

json::Status CommentViewModelWrap::json_decode(const json::Value& value, CommentViewModelWrap& out)
{
    static constexpr auto schema = json::record<CommentViewModelWrap>(
        "CommentViewModelWrap", json::required<&CommentViewModelWrap::comment_view_model>("commentViewModel"));
    return schema.decode(value, out);
}

// Content passes through the AttributedComponents codec, named as the second template argument, in
// place of the member type's own decoding. The published time has no such codec.
json::Status CommentProperties::json_decode(const json::Value& value, CommentProperties& out)
{
    static constexpr auto schema = json::record<CommentProperties>(
        "CommentProperties", json::required<&CommentProperties::content, AttributedComponents>("content"),
        json::required<&CommentProperties::published_time>("publishedTime"));
    return schema.decode(value, out);
}

json::Status CommentAuthor::json_decode(const json::Value& value, CommentAuthor& out)
{
    // Channel id and name are required, while the three flags are declared defaulted, so an author
    // whose flags are left out still decodes.
    static constexpr auto schema =
        json::record<CommentAuthor>("CommentAuthor", json::required<&CommentAuthor::channel_id>("channelId"),
                                    json::required<&CommentAuthor::display_name>("displayName"),
                                    json::defaulted<&CommentAuthor::is_verified>("isVerified"),
                                    json::defaulted<&CommentAuthor::is_artist>("isArtist"),
                                    json::defaulted<&CommentAuthor::is_creator>("isCreator"));
    return schema.decode(value, out);
}

json::Status CommentToolbar::json_decode(const json::Value& value, CommentToolbar& out)
{
    static constexpr auto schema = json::record<CommentToolbar>(
        "CommentToolbar", json::required<&CommentToolbar::like_count_notliked>("likeCountNotliked"),
        json::required<&CommentToolbar::reply_count>("replyCount"));
    return schema.decode(value, out);
}

json::Status CommentEntityPayload::json_decode(const json::Value& value, CommentEntityPayload& out)
{
    // The author is declared defaulted_on_error, so a malformed author costs its own data and not
    // the comment. Properties and toolbar are required: if one of them is absent or broken, the
    // payload fails.
    static constexpr auto schema = json::record<CommentEntityPayload>(
        "CommentEntityPayload", json::required<&CommentEntityPayload::properties>("properties"),
        json::defaulted_on_error<&CommentEntityPayload::author>("author"),
        json::required<&CommentEntityPayload::toolbar>("toolbar"),
        json::defaulted<&CommentEntityPayload::avatar>("avatar"));
    return schema.decode(value, out);
}

// This level holds the transcript text. The key voiceReplyContainerViewModel occurs in two of the
// schemas below, so check which level you are at before changing one.
json::Status VoiceReplyContainer2::json_decode(const json::Value& value, VoiceReplyContainer2& out)
{
    static constexpr auto schema = json::record<VoiceReplyContainer2>(
        "VoiceReplyContainer2",
        json::required<&VoiceReplyContainer2::transcript_text, AttributedComponents>("transcriptText"));
    return schema.decode(value, out);
}

json::Status VoiceReplyContainer::json_decode(const json::Value& value, VoiceReplyContainer& out)
{
    static constexpr auto schema = json::record<VoiceReplyContainer>(
        "VoiceReplyContainer",
        json::required<&VoiceReplyContainer::voice_reply_container_view_model>("voiceReplyContainerViewModel"));
    return schema.decode(value, out);
}

json::Status CommentSurfaceEntityPayload::json_decode(const json::Value& value, CommentSurfaceEntityPayload& out)
{
    // The container is optional here, though VoiceReplyContainer requires a key of the same name:
    // a surface entity without a voice reply is valid, but a container that is present must be
    // complete.
    static constexpr auto schema = json::record<CommentSurfaceEntityPayload>(
        "CommentSurfaceEntityPayload",
        json::optional<&CommentSurfaceEntityPayload::voice_reply_container_view_model>("voiceReplyContainerViewModel"));
    return schema.decode(value, out);
}

json::Status Payload::EngagementToolbarStateEntityPayload::json_decode(const json::Value& value,
                                                                       EngagementToolbarStateEntityPayload& out)
{
    // Uses variant_record to match the struct_variant entry that Payload has for this type. The
    // other two entity kinds are newtype entries there and have decoders of their own.
    static constexpr auto schema = json::variant_record<EngagementToolbarStateEntityPayload>(
        "Payload::EngagementToolbarStateEntityPayload",
        json::required<&EngagementToolbarStateEntityPayload::heart_state>("heartState"));
    return schema.decode(value, out);
}

json::Status Payload::json_decode(const json::Value& value, Payload& out)
{
    // The numbers are positions in the variant behind Payload::value, so reordering its
    // alternatives means changing them here too. An object keyed commentSurfaceEntityPayload, for
    // example, fills alternative 2. Position 0 is the fallback, which gives entity kinds not named
    // here a place to go instead of an error.
    static constexpr auto schema =
        json::keyed<&Payload::value>("Payload", json::newtype<std::size_t{1}>("commentEntityPayload"),
                                     json::newtype<std::size_t{2}>("commentSurfaceEntityPayload"),
                                     json::struct_variant<std::size_t{3}>("engagementToolbarStateEntityPayload"),
                                     json::fallback<std::size_t{0}>("none"));
    return schema.decode(value, out);
}

} // namespace skelda::response::video_details
