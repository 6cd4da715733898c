/*
 * Decodes comments and the items around them in a comment list: threads, replies, the count
 * header, messages and the continuation that leads to more. CommentListItem is the outer type and
 * picks an alternative by the item's key. A thread can carry its comment in either of two forms,
 * the older-style renderer object or a view model, and its replies beside it. Continuations also
 * come in two forms, which ContinuationItemVariants tells apart by shape and hides behind
 * endpoint().
 */
#include "skelda/response/comment.hpp"

#include "client/response/text_codecs.hpp"

#include "json/record.hpp"

namespace skelda::response::video_details {

json::Status CreatorHeartRenderer::json_decode(const json::Value& value, CreatorHeartRenderer& out)
{
    static constexpr auto schema = json::record<CreatorHeartRenderer>(
        "CreatorHeartRenderer", json::required<&CreatorHeartRenderer::is_hearted>("isHearted"));
    return schema.decode(value, out);
}

json::Status CreatorHeart::json_decode(const json::Value& value, CreatorHeart& out)
{
    static constexpr auto schema = json::record<CreatorHeart>(
        "CreatorHeart", json::required<&CreatorHeart::creator_heart_renderer>("creatorHeartRenderer"));
    return schema.decode(value, out);
}

json::Status CommentActionButtonsRenderer::json_decode(const json::Value& value, CommentActionButtonsRenderer& out)
{
    // The heart may be absent although the wrapper around it is required in a comment:
    // {"commentActionButtonsRenderer": {}} is valid and means that no heart was sent.
    static constexpr auto schema = json::record<CommentActionButtonsRenderer>(
        "CommentActionButtonsRenderer", json::optional<&CommentActionButtonsRenderer::creator_heart>("creatorHeart"));
    return schema.decode(value, out);
}

json::Status CommentActionButtons::json_decode(const json::Value& value, CommentActionButtons& out)
{
    static constexpr auto schema = json::record<CommentActionButtons>(
        "CommentActionButtons",
        json::required<&CommentActionButtons::comment_action_buttons_renderer>("commentActionButtonsRenderer"));
    return schema.decode(value, out);
}

json::Status AuthorCommentBadgeRenderer::json_decode(const json::Value& value, AuthorCommentBadgeRenderer& out)
{
    static constexpr auto schema = json::record<AuthorCommentBadgeRenderer>(
        "AuthorCommentBadgeRenderer", json::required<&AuthorCommentBadgeRenderer::icon>("icon"));
    return schema.decode(value, out);
}

json::Status AuthorCommentBadge::json_decode(const json::Value& value, AuthorCommentBadge& out)
{
    static constexpr auto schema = json::record<AuthorCommentBadge>(
        "AuthorCommentBadge",
        json::required<&AuthorCommentBadge::author_comment_badge_renderer>("authorCommentBadgeRenderer"));
    return schema.decode(value, out);
}

json::Status CommentRenderer::json_decode(const json::Value& value, CommentRenderer& out)
{
    // The author's text and endpoint may be missing or malformed, so a comment can decode without
    // a usable author. The text, time, id, owner flag and action buttons are required, and a
    // comment lacking one of them fails. voteCount is read as text through JoinedText, whereas
    // replyCount uses the default decoding of its field, so the two counts do not arrive in the
    // same form.
    static constexpr auto schema = json::record<CommentRenderer>(
        "CommentRenderer", json::defaulted_on_error<&CommentRenderer::author_text, JoinedText>("authorText"),
        json::defaulted<&CommentRenderer::author_thumbnail>("authorThumbnail"),
        json::defaulted_on_error<&CommentRenderer::author_endpoint>("authorEndpoint"),
        json::required<&CommentRenderer::content_text, RunComponents>("contentText"),
        json::required<&CommentRenderer::published_time_text, JoinedText>("publishedTimeText"),
        json::required<&CommentRenderer::comment_id>("commentId"),
        json::required<&CommentRenderer::author_is_channel_owner>("authorIsChannelOwner"),
        json::optional<&CommentRenderer::author_comment_badge>("authorCommentBadge"),
        json::defaulted<&CommentRenderer::reply_count>("replyCount"),
        json::defaulted<&CommentRenderer::vote_count, JoinedText>("voteCount"),
        json::required<&CommentRenderer::action_buttons>("actionButtons"));
    return schema.decode(value, out);
}

json::Status Comment::json_decode(const json::Value& value, Comment& out)
{
    static constexpr auto schema =
        json::record<Comment>("Comment", json::required<&Comment::comment_renderer>("commentRenderer"));
    return schema.decode(value, out);
}

json::Status RepliesRenderer::json_decode(const json::Value& value, RepliesRenderer& out)
{
    // Required here but not in the thread: a thread may omit replies altogether, yet a replies
    // renderer that is present must have its contents.
    static constexpr auto schema =
        json::record<RepliesRenderer>("RepliesRenderer", json::required<&RepliesRenderer::contents>("contents"));
    return schema.decode(value, out);
}

json::Status Replies::json_decode(const json::Value& value, Replies& out)
{
    static constexpr auto schema =
        json::record<Replies>("Replies", json::required<&Replies::comment_replies_renderer>("commentRepliesRenderer"));
    return schema.decode(value, out);
}

json::Status CommentThreadRenderer::json_decode(const json::Value& value, CommentThreadRenderer& out)
{
    // Neither form of the comment is required, and the schema does not insist on one of them. Even
    // {} decodes, so code that reads a thread has to test both comment and comment_view_model
    // before use.
    static constexpr auto schema = json::record<CommentThreadRenderer>(
        "CommentThreadRenderer", json::optional<&CommentThreadRenderer::comment>("comment"),
        json::optional<&CommentThreadRenderer::comment_view_model>("commentViewModel"),
        json::defaulted<&CommentThreadRenderer::replies>("replies"),
        json::defaulted_on_error<&CommentThreadRenderer::rendering_priority>("renderingPriority"));
    return schema.decode(value, out);
}

json::Status ContinuationButtonRenderer::json_decode(const json::Value& value, ContinuationButtonRenderer& out)
{
    // The command holds the same ContinuationEndpoint that the direct form carries, which is what
    // lets endpoint() return either one.
    static constexpr auto schema = json::record<ContinuationButtonRenderer>(
        "ContinuationButtonRenderer", json::required<&ContinuationButtonRenderer::command>("command"));
    return schema.decode(value, out);
}

json::Status ContinuationButton::json_decode(const json::Value& value, ContinuationButton& out)
{
    static constexpr auto schema = json::record<ContinuationButton>(
        "ContinuationButton", json::required<&ContinuationButton::button_renderer>("buttonRenderer"));
    return schema.decode(value, out);
}

json::Status ContinuationItemVariants::Endpoint::json_decode(const json::Value& value, Endpoint& out)
{
    // The required continuationEndpoint key is what sets this form apart. If it were made
    // optional, an object holding only a button could match here as well, and the choice between
    // the two would no longer be clear.
    static constexpr auto schema =
        json::variant_record<Endpoint>("ContinuationItemVariants::Endpoint",
                                       json::required<&Endpoint::continuation_endpoint>("continuationEndpoint"))
            .object_only();
    return schema.decode(value, out);
}

json::Status ContinuationItemVariants::Button::json_decode(const json::Value& value, Button& out)
{
    // The counterpart of Endpoint, recognised by its required button key; the endpoint sits
    // deeper, under button, buttonRenderer and command.
    static constexpr auto schema =
        json::variant_record<Button>("ContinuationItemVariants::Button", json::required<&Button::button>("button"))
            .object_only();
    return schema.decode(value, out);
}

// Gives the endpoint whichever form was decoded, so callers need not look at the variant. The
// reference points into this object and is valid only while the object lives and its value is not
// replaced.
const ContinuationEndpoint& ContinuationItemVariants::endpoint() const
{
    if (const auto* direct = std::get_if<Endpoint>(&value)) return direct->continuation_endpoint;
    // Reached when value is not an Endpoint. std::get throws std::bad_variant_access if it is not
    // a Button either, so a further alternative would need its own branch before this line.
    return std::get<Button>(value).button.button_renderer.command;
}

json::Status ContinuationItemVariants::json_decode(const json::Value& value, ContinuationItemVariants& out)
{
    // No key names the form, so the alternatives are told apart by whether the value decodes as
    // them. That is why both are limited to objects and have a required member of their own.
    static constexpr auto schema = json::untagged<&ContinuationItemVariants::value>("ContinuationItemVariants");
    return schema.decode(value, out);
}

json::Status CommentListItem::CommentsHeaderRenderer::json_decode(const json::Value& value, CommentsHeaderRenderer& out)
{
    // The count arrives as display text, not as a number, and may be missing without failing the
    // header.
    static constexpr auto schema = json::variant_record<CommentsHeaderRenderer>(
        "CommentListItem::CommentsHeaderRenderer",
        json::defaulted<&CommentsHeaderRenderer::count_text, JoinedText>("countText"));
    return schema.decode(value, out);
}

json::Status CommentListItem::Note::json_decode(const json::Value& value, Note& out)
{
    // A message whose text does not decode is kept with the field's default, so a notice in the
    // list does not fail over its wording.
    static constexpr auto schema =
        json::record<Note>("Note", json::defaulted_on_error<&Note::text, RunComponents>("text"));
    return schema.decode(value, out);
}

json::Status CommentListItem::json_decode(const json::Value& value, CommentListItem& out)
{
    // The numbers are positions in the variant CommentListItem::value and must follow its order.
    // They start at 1: no key leads to alternative 0, and no fallback is listed for other keys. A
    // comment can arrive inside a thread (1), on its own (2) or as a view model (3), so code that
    // collects comments has to handle all three.
    static constexpr auto schema = json::keyed<&CommentListItem::value>(
        "CommentListItem", json::newtype<std::size_t{1}>("commentThreadRenderer"),
        json::newtype<std::size_t{2}>("commentRenderer"), json::newtype<std::size_t{3}>("commentViewModel"),
        json::newtype<std::size_t{4}>("continuationItemRenderer"),
        json::struct_variant<std::size_t{5}>("commentsHeaderRenderer"),
        json::newtype<std::size_t{6}>("messageRenderer"));
    return schema.decode(value, out);
}

} // namespace skelda::response::video_details
