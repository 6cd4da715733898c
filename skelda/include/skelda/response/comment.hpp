/*
 * Models the nested JSON of a video's comments as plain value types. A comments page, like a
 * thread's replies, is made of `CommentListItem`, whose variant holds a thread, a bare comment in
 * renderer or view model form, the continuation to the next page, a count header or a note. A
 * thread holds `Replies`, whose list is made of `CommentListItem` again, so the types are
 * recursive. Renderer comments carry their texts themselves, while view model comments hold only
 * an id and keys that must be resolved against the entity payloads of the same page.
 */
#pragma once

#include "skelda/model/text_component.hpp"
#include "skelda/response/badge.hpp"
#include "skelda/response/comment_entity.hpp"
#include "skelda/response/continuation.hpp"
#include "skelda/response/thumbnail.hpp"
#include "skelda/response/url_endpoint.hpp"

#include "json/decode.hpp"
#include "json/enums.hpp"
#include "json/lists.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace skelda::response::video_details {

// Declared ahead because the types form a cycle: `RepliesRenderer` lists `CommentListItem`, which
// holds `CommentThreadRenderer` by value, which holds `Replies`. The definition has to come last,
// since its variant needs the complete thread type, and only the list in between lets the cycle
// have a finite size.
struct CommentListItem;

struct CreatorHeartRenderer {
    bool is_hearted = false;

    friend bool operator==(const CreatorHeartRenderer&, const CreatorHeartRenderer&) = default;
    static json::Status json_decode(const json::Value& value, CreatorHeartRenderer& out);
};

struct CreatorHeart {
    CreatorHeartRenderer creator_heart_renderer;

    friend bool operator==(const CreatorHeart&, const CreatorHeart&) = default;
    static json::Status json_decode(const json::Value& value, CreatorHeart& out);
};

struct CommentActionButtonsRenderer {
    // May be empty, so test it before following `creator_heart_renderer`; an absent heart and one
    // with `is_hearted` false both mean that no heart was given.
    std::optional<CreatorHeart> creator_heart;

    friend bool operator==(const CommentActionButtonsRenderer&, const CommentActionButtonsRenderer&) = default;
    static json::Status json_decode(const json::Value& value, CommentActionButtonsRenderer& out);
};

struct CommentActionButtons {
    CommentActionButtonsRenderer comment_action_buttons_renderer;

    friend bool operator==(const CommentActionButtons&, const CommentActionButtons&) = default;
    static json::Status json_decode(const json::Value& value, CommentActionButtons& out);
};

struct AuthorCommentBadgeRenderer {
    Icon icon;

    friend bool operator==(const AuthorCommentBadgeRenderer&, const AuthorCommentBadgeRenderer&) = default;
    static json::Status json_decode(const json::Value& value, AuthorCommentBadgeRenderer& out);
};

struct AuthorCommentBadge {
    AuthorCommentBadgeRenderer author_comment_badge_renderer;

    friend bool operator==(const AuthorCommentBadge&, const AuthorCommentBadge&) = default;
    static json::Status json_decode(const json::Value& value, AuthorCommentBadge& out);
};

// A comment in renderer form.
struct CommentRenderer {
    std::optional<std::string> author_text;
    Thumbnails author_thumbnail;
    std::optional<BrowseEndpointWrap> author_endpoint;
    model::TextComponents content_text;
    std::string published_time_text;
    std::string comment_id;
    bool author_is_channel_owner = false;
    std::optional<AuthorCommentBadge> author_comment_badge;
    // A number here, while `CommentToolbar::reply_count` of the view model form is display text;
    // code that joins both forms has to convert one of them.
    std::uint64_t reply_count = 0;
    // Text and optional, so a missing count stays distinct from a count of "0"; a numeric use has
    // to parse it first.
    std::optional<std::string> vote_count;
    CommentActionButtons action_buttons;

    friend bool operator==(const CommentRenderer&, const CommentRenderer&) = default;
    static json::Status json_decode(const json::Value& value, CommentRenderer& out);
};

struct Comment {
    CommentRenderer comment_renderer;

    friend bool operator==(const Comment&, const Comment&) = default;
    static json::Status json_decode(const json::Value& value, Comment& out);
};

struct RepliesRenderer {
    // Not only comments: the continuation to further replies is an item of this same list, as a
    // `ContinuationItemVariants`, so check which alternative an item holds before counting or
    // showing it.
    json::SilentSkippingList<CommentListItem> contents;

    friend bool operator==(const RepliesRenderer&, const RepliesRenderer&) = default;
    static json::Status json_decode(const json::Value& value, RepliesRenderer& out);
};

struct Replies {
    RepliesRenderer comment_replies_renderer;

    friend bool operator==(const Replies&, const Replies&) = default;
    static json::Status json_decode(const json::Value& value, Replies& out);
};

enum class CommentPriority : std::uint8_t { Unknown, PinnedComment };

// The parameter has no name because only its type matters: it picks this overload for
// `CommentPriority`, and the value passed is not read.
constexpr auto json_schema(CommentPriority)
{
    return json::unit_enum<CommentPriority>(
        "CommentPriority", json::unit<CommentPriority::Unknown>("RENDERING_PRIORITY_UNKNOWN"),
        json::unit<CommentPriority::PinnedComment>("RENDERING_PRIORITY_PINNED_COMMENT"));
}

// A top comment in either form, with its replies.
struct CommentThreadRenderer {
    // The thread's comment is in this field or in `comment_view_model`. Both are optional and the
    // type rules out neither "both" nor "none", so a reader must test each before use.
    std::optional<Comment> comment;
    std::optional<CommentViewModelWrap> comment_view_model;
    Replies replies;
    // Starts as `Unknown`, so a thread that was given no priority is treated as an ordinary one
    // and not as pinned.
    CommentPriority rendering_priority = CommentPriority::Unknown;

    friend bool operator==(const CommentThreadRenderer&, const CommentThreadRenderer&) = default;
    static json::Status json_decode(const json::Value& value, CommentThreadRenderer& out);
};

struct ContinuationButtonRenderer {
    ContinuationEndpoint command;

    friend bool operator==(const ContinuationButtonRenderer&, const ContinuationButtonRenderer&) = default;
    static json::Status json_decode(const json::Value& value, ContinuationButtonRenderer& out);
};

struct ContinuationButton {
    ContinuationButtonRenderer button_renderer;

    friend bool operator==(const ContinuationButton&, const ContinuationButton&) = default;
    static json::Status json_decode(const json::Value& value, ContinuationButton& out);
};

// The next page, either directly or behind a "show more" button.
struct ContinuationItemVariants {
    struct Endpoint {
        ContinuationEndpoint continuation_endpoint;
        friend bool operator==(const Endpoint&, const Endpoint&) = default;
        static json::Status json_decode(const json::Value& value, Endpoint& out);
    };
    struct Button {
        ContinuationButton button;
        friend bool operator==(const Button&, const Button&) = default;
        static json::Status json_decode(const json::Value& value, Button& out);
    };

    // There is no skipped state here: a default-made value holds an `Endpoint` whose token is
    // empty, so it names a page only after a successful decode.
    std::variant<Endpoint, Button> value;

    // Spares callers the visit of the variant: the endpoint lies directly in `Endpoint`, but in
    // `Button` it is at `button.button_renderer.command`. The result is a reference, so it must
    // not be used after this object is gone or assigned anew.
    const ContinuationEndpoint& endpoint() const;

    friend bool operator==(const ContinuationItemVariants&, const ContinuationItemVariants&) = default;
    static json::Status json_decode(const json::Value& value, ContinuationItemVariants& out);
};

// One item of a comments page or of a thread's replies, chosen by its single key. It holds
// `json::Skipped` only before it is read, so that making one builds nothing (made by its own
// constructor: value-initialising the variant would first clear all of its bytes).
struct CommentListItem {
    struct CommentsHeaderRenderer {
        std::optional<std::string> count_text;
        friend bool operator==(const CommentsHeaderRenderer&, const CommentsHeaderRenderer&) = default;
        static json::Status json_decode(const json::Value& value, CommentsHeaderRenderer& out);
    };

    // A message the service sets among the comments ("Some comments may be held for review").
    struct Note {
        model::TextComponents text;
        friend bool operator==(const Note&, const Note&) = default;
        static json::Status json_decode(const json::Value& value, Note& out);
    };

    // The initialiser below picks its alternative by index 0, so `json::Skipped` must stay first.
    // Comments stand here bare, while a thread wraps them one object deeper in `Comment` or
    // `CommentViewModelWrap`.
    std::variant<json::Skipped, CommentThreadRenderer, CommentRenderer, CommentViewModel, ContinuationItemVariants,
                 CommentsHeaderRenderer, Note>
        value{std::in_place_index<0>};

    friend bool operator==(const CommentListItem&, const CommentListItem&) = default;
    static json::Status json_decode(const json::Value& value, CommentListItem& out);
};

} // namespace skelda::response::video_details
