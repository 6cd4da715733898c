/*
 * Turns decoded watch page and comment replies into model values, gathering the warnings of each
 * nested list on the way. The watch page is mapped in two passes: the first walks the result items
 * and keeps pointers to the blocks it needs, the second fills the model once the page has proved
 * readable. Those pointers and the entity table point into the reply, which therefore has to stay
 * alive and unchanged until mapping ends. Comments arrive either as full renderers or as view
 * models whose data is looked up by key, and both end as the same model type.
 */
#include "client/mapping/list_mapper.hpp"
#include "client/mapping/mapping.hpp"

#include "base/overload.hpp"
#include "base/unicode.hpp"
#include "util/number_text.hpp"

#include <variant>

namespace skelda::client {

namespace {

using namespace skelda::response;
using namespace skelda::response::video_details;

using base::Overload;

std::vector<std::string> warning_texts(const std::vector<json::Warning>& warnings)
{
    std::vector<std::string> out;
    for (const auto& w : warnings) out.push_back(w.text);
    return out;
}

// A page that names no reason yet lacks the video's own info blocks and any related videos is
// as good as gone.
bool looks_unavailable(const VideoDetails& reply)
{
    // The checks run from the outside in, because each optional has to be present before the next
    // one is read. An empty related list counts the same as a missing one.
    if (!reply.contents) return true;
    const auto& secondary = reply.contents->two_column_watch_next_results.secondary_results;
    return !secondary || !secondary->secondary_results.results || secondary->secondary_results.results->items.empty();
}

// Returns the first usable count among the top-level buttons. The like button comes in three
// shapes, each with its count inside a label text; a button whose label gives no number, or one
// beyond 32 bits, is passed over and the search goes on.
std::optional<std::uint32_t> like_count(const VideoPrimaryInfoRenderer& primary)
{
    for (const auto& button : primary.video_actions.menu_renderer.top_level_buttons.items) {
        std::optional<std::uint64_t> count =
            std::visit(Overload{
                           [](const ToggleButton& b) -> std::optional<std::uint64_t> {
                               // A plain toggle button can be something other than the like
                               // button, so its icon decides. The two segmented shapes have a like
                               // button of their own and need no such test.
                               if (b.default_icon.icon_type != IconType::Like) return std::nullopt;
                               return util::parse_digits(b.accessibility_data);
                           },
                           [](const TopLevelButton::SegmentedLikeDislikeButtonRenderer& b) {
                               return util::parse_digits(b.like_button.toggle_button_renderer.accessibility_data);
                           },
                           [](const TopLevelButton::SegmentedLikeDislikeButtonViewModel& b) {
                               return util::parse_digits(b.like_button_view_model.accessibility_text());
                           },
                       },
                       button.value);
        if (count && *count <= UINT32_MAX) return static_cast<std::uint32_t>(*count);
    }
    return std::nullopt;
}

// Narrows without wrapping: 4294967295 passes, while 4294967296 becomes an empty value rather than
// 0. An empty input stays empty, so the result of a failed parse can be handed straight in.
std::optional<std::uint32_t> to_u32(std::optional<std::uint64_t> value)
{
    if (!value || *value > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

// No badge means unverified, the artist icon means an artist, and a badge with any other icon
// counts as plain verification.
model::Verification verification_of(const std::optional<AuthorCommentBadge>& badge)
{
    if (!badge) return model::Verification::None;
    return badge->author_comment_badge_renderer.icon.icon_type == IconType::OfficialArtistBadge
               ? model::Verification::Artist
               : model::Verification::Verified;
}

// Maps a comment that carries its own data, so unlike map_comment_view it needs no entity table
// and cannot fail. Pinning and the replies token belong to the surrounding thread and are set by
// map_video_comments.
model::Comment map_comment_renderer(const CommentRenderer& r)
{
    model::Comment c;
    c.id = r.comment_id;
    c.text = r.content_text;
    if (r.author_text) {
        model::ChannelTag author;
        // An author without an endpoint keeps the name but gets an empty channel id.
        author.id = r.author_endpoint ? r.author_endpoint->browse_endpoint.browse_id : std::string();
        author.name = *r.author_text;
        author.avatar = map_thumbnails(r.author_thumbnail);
        author.verification = verification_of(r.author_comment_badge);
        c.author = std::move(author);
    }
    c.publish_date_txt = r.published_time_text;
    if (r.vote_count) c.like_count = to_u32(util::parse_large_number(*r.vote_count));
    // Too large a reply count is clamped to the 32-bit maximum, whereas a like count that does not
    // fit is left empty by to_u32.
    c.reply_count = r.reply_count > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(r.reply_count);
    c.by_owner = r.author_is_channel_owner;
    const auto& heart = r.action_buttons.comment_action_buttons_renderer.creator_heart;
    c.hearted = heart && heart->creator_heart_renderer.is_hearted;
    return c;
}

// A view-model comment is only keys; its data sits in the page's entity payloads.
std::optional<model::Comment> map_comment_view(const CommentViewModel& view, const EntityMutations* entities)
{
    // Without the entity table the keys lead nowhere. The same empty result follows when the
    // comment key is not in the table or names a payload of another kind; the caller decides
    // whether that deserves a warning.
    if (!entities) return std::nullopt;
    const auto* payload = entities->find(view.comment_key);
    const auto* comment = payload ? std::get_if<CommentEntityPayload>(&payload->value) : nullptr;
    if (!comment) return std::nullopt;
    model::Comment c;
    c.id = view.comment_id;
    c.text = comment->properties.content;
    c.publish_date_txt = comment->properties.published_time;
    if (comment->author) {
        model::ChannelTag author;
        author.id = comment->author->channel_id;
        author.name = comment->author->display_name;
        author.avatar = map_thumbnails(comment->avatar.image);
        // The artist flag is tested first, so an author marked both artist and verified is shown
        // as an artist.
        author.verification = comment->author->is_artist     ? model::Verification::Artist
                              : comment->author->is_verified ? model::Verification::Verified
                                                             : model::Verification::None;
        c.by_owner = comment->author->is_creator;
        c.author = std::move(author);
    }
    c.like_count = to_u32(util::parse_large_number(comment->toolbar.like_count_notliked));
    // A reply count that cannot be parsed or does not fit becomes 0, while the like count one line
    // up may stay empty.
    c.reply_count = to_u32(util::parse_large_number(comment->toolbar.reply_count)).value_or(0);
    // The heart lives in a second entity under its own key. If that entity is absent or of another
    // kind, the comment is still returned and hearted keeps its default.
    if (const auto* state = entities->find(view.toolbar_state_key)) {
        if (const auto* toolbar = std::get_if<Payload::EngagementToolbarStateEntityPayload>(&state->value)) {
            c.hearted = toolbar->heart_state == HeartState::Hearted;
        }
    }
    return c;
}

// Takes the first continuation item that really has a token; one without a token does not end the
// search. An empty result means the thread offers no replies to load.
std::optional<std::string> replies_token(const Replies& replies)
{
    for (const auto& item : replies.comment_replies_renderer.contents.items) {
        if (const auto* more = std::get_if<ContinuationItemVariants>(&item.value)) {
            if (const auto* token = more->endpoint().token()) return *token;
        }
    }
    return std::nullopt;
}

// The note's words without its links ("Learn more" leads to a help page the program cannot open).
std::optional<std::string> note_words(const ItemSectionMessage& message)
{
    std::string words;
    for (const auto& component : message.message_renderer.text) {
        if (!component.link) words += component.text;
    }
    // The trimmed view points into words, so the return below has to copy it into a string of its
    // own. With the parts "Comments are turned off. " and a linked "Learn more", the result is
    // "Comments are turned off."; a message made of links alone gives no note.
    std::string_view trimmed = base::unicode::trim(words);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

} // namespace

// Collects first, judges second, fills last: nothing is written to the model until the page has
// passed both error checks. The warnings come out in the order panels, result items, related
// videos; when an error is returned they are dropped.
Mapped<model::VideoDetails> map_video_details(const VideoDetails& reply, const MapContext& context)
{
    std::vector<std::string> warnings = warning_texts(reply.engagement_panels.warnings);
    // Both stay null until the item walk finds their block. They point into the reply, so nothing
    // here owns or copies the blocks.
    const VideoPrimaryInfoRenderer* primary = nullptr;
    const VideoSecondaryInfoRenderer* secondary = nullptr;
    std::optional<std::string> comments_token;
    std::optional<std::string> comments_note;
    if (const auto* items = reply.result_items()) {
        for (const auto& w : items->warnings) warnings.push_back(w.text);
        for (const auto& item : items->items) {
            std::visit(Overload{
                           [&](const VideoPrimaryInfoRenderer& r) {
                               // The first block of a kind wins; later duplicates are ignored.
                               if (!primary) primary = &r;
                           },
                           [&](const VideoSecondaryInfoRenderer& r) {
                               if (!secondary) secondary = &r;
                           },
                           [&](const VideoResultsItem::ItemSectionRenderer& r) {
                               if (const auto* section =
                                       std::get_if<ItemSection::CommentItemSection>(&r.section.value)) {
                                   for (const auto& entry : section->contents.items) {
                                       if (const auto* c = std::get_if<ItemSectionComments>(&entry.value)) {
                                           if (const auto* token =
                                                   c->continuation_item_renderer.continuation_endpoint.token()) {
                                               // With several comment sections the last token found
                                               // stays, while for the note below the first one with
                                               // words of its own is kept. A message that yields
                                               // only links leaves the note empty, so the next
                                               // message gets its turn.
                                               comments_token = *token;
                                           }
                                       } else if (!comments_note) {
                                           comments_note = note_words(std::get<ItemSectionMessage>(entry.value));
                                       }
                                   }
                               }
                           },
                           [](const json::Skipped&) {},
                       },
                       item.value);
        }
    }
    // Never an empty watch page: either the service says the video is gone, or the reply is not
    // one this client can read.
    if (auto reason = reply.unavailable_reason()) {
        return std::unexpected(error::extraction(error::ExtractionError::NotFound{context.id, std::move(*reason)}));
    }
    // Both blocks are dereferenced further down, so one missing is enough to stop. A page with
    // only the primary block and three related videos is reported as invalid data; the same page
    // with no related videos is reported as not found.
    if (!primary || !secondary) {
        if (looks_unavailable(reply)) {
            return std::unexpected(
                error::extraction(error::ExtractionError::NotFound{context.id, "video unavailable"}));
        }
        return std::unexpected(
            error::extraction(error::ExtractionError::InvalidData{"no video info on the watch page"}));
    }

    model::VideoDetails d;
    // The id the reply names comes first and may differ from the one asked for; the requested id
    // only fills in when the reply has none.
    d.id = reply.current_video_endpoint ? reply.current_video_endpoint->watch_endpoint.video_id : context.id;
    d.name = primary->title;
    if (primary->view_count) {
        const auto& views = primary->view_count->video_view_count_renderer;
        // A text without a readable number counts as 0 views. For a live video the same text is
        // also kept word for word as the live viewer text, unless it is empty.
        d.view_count = util::parse_digits(views.view_count).value_or(0);
        d.is_live = views.is_live;
        if (views.is_live && !views.view_count.empty()) d.live_viewers_text = views.view_count;
    }
    d.publish_date_txt = primary->date_text;
    d.like_count = like_count(*primary);

    if (secondary->owner) {
        const auto& owner = secondary->owner->video_owner_renderer;
        // The byline supplies the channel id if it can be read. The name is then set from the
        // title text in either case, so a channel without a usable link still shows its name.
        d.channel = channel_from_byline(owner.title).value_or(model::ChannelTag{});
        d.channel.name = owner.title.text;
        d.channel.avatar = map_thumbnails(owner.thumbnail);
        d.channel.verification = verification_from_badges(owner.badges);
        if (owner.subscriber_count_text) {
            d.channel.subscriber_count = util::parse_large_number(*owner.subscriber_count_text);
        }
    }
    // The attributed description is preferred whenever it is present, even if it is empty; the
    // plain one is read only in its absence.
    if (secondary->attributed_description) {
        d.description = *secondary->attributed_description;
    } else if (secondary->description) {
        d.description = *secondary->description;
    }

    // Related videos are optional: without them the details are still returned and the recommended
    // list keeps its defaults.
    const auto& secondary_results = reply.contents->two_column_watch_next_results.secondary_results;
    if (secondary_results && secondary_results->secondary_results.results) {
        YouTubeListMapper mapper{context.lang, {}, {}, {}, {}};
        mapper.map_response(*secondary_results->secondary_results.results);
        d.recommended.ctoken = mapper.ctoken;
        // The token can come from the list itself or from a separate continuation block. The block
        // is consulted only if the list had none, and of several entries the last one stays.
        if (!d.recommended.ctoken && secondary_results->secondary_results.continuations) {
            for (const auto& c : secondary_results->secondary_results.continuations->items) {
                d.recommended.ctoken = c.next_continuation_data.continuation;
            }
        }
        d.recommended.items = mapper.take_videos();
        d.recommended.visitor_data = context.visitor_data;
        for (auto& w : mapper.warnings) warnings.push_back(std::move(w));
    }

    // One total serves both orderings, since top and latest comments are the same set sorted
    // differently. It stays empty if the page shows no count or the text cannot be parsed.
    std::optional<std::uint64_t> comment_count;
    if (auto text = reply.comment_count()) comment_count = util::parse_large_number(*text);
    d.top_comments.count = comment_count;
    d.top_comments.ctoken = comments_token;
    // A section that holds a note and no way to its first page takes no comments.
    if (!comments_token) d.comments_turned_off = std::move(comments_note);
    d.top_comments.visitor_data = context.visitor_data;
    d.latest_comments.count = comment_count;
    d.latest_comments.visitor_data = context.visitor_data;
    for (const auto& panel : reply.engagement_panels.items) {
        const auto* comments = std::get_if<EngagementPanelRenderer::EngagementPanelCommentsSection>(
            &panel.engagement_panel_section_list_renderer.value);
        if (!comments) continue;
        const auto& options = comments->header.sort_options();
        // The sort options are read by position: index 0 is the top order and index 1 the latest.
        // With a single option there is no latest token, and the size test keeps the index in
        // range.
        if (options.size() >= 2) {
            if (const auto* token = options[1].service_endpoint.token()) d.latest_comments.ctoken = *token;
        }
        // The panel only fills a gap here: a top token already taken from the comment section is
        // kept.
        if (!d.top_comments.ctoken && !options.empty()) {
            if (const auto* token = options[0].service_endpoint.token()) d.top_comments.ctoken = *token;
        }
    }
    return MappedRecord<model::VideoDetails>{std::move(d), std::move(warnings)};
}

// Serves pages of threads as well as pages of replies: threads arrive wrapped with their pinning
// and reply data, replies as bare renderers or view models. Items keep the order of the reply
// across all its actions.
Mapped<CommentPage> map_video_comments(const VideoComments& reply, const MapContext& context)
{
    std::vector<std::string> warnings = warning_texts(reply.on_response_received_endpoints.warnings);
    // Has to be set before the items are walked, because view-model comments are resolved through
    // it as they come up. It stays null on replies that carry their comments in full.
    const EntityMutations* entities = nullptr;
    if (reply.framework_updates) {
        entities = &reply.framework_updates->entity_batch_update.mutations;
        for (const auto& w : entities->warnings) warnings.push_back(w.text);
    }
    CommentPage page;
    page.visitor_data = context.visitor_data;
    for (const auto& action : reply.on_response_received_endpoints.items) {
        const auto& list = action.append_continuation_items_action.continuation_items;
        for (const auto& w : list.warnings) warnings.push_back(w.text);
        for (const auto& item : list.items) {
            std::visit(Overload{
                           [](const json::Skipped&) {},
                           [&](const CommentThreadRenderer& r) {
                               std::optional<model::Comment> comment;
                               // A full renderer is used when the thread has one; the view model
                               // is looked at only otherwise.
                               if (r.comment) {
                                   comment = map_comment_renderer(r.comment->comment_renderer);
                               } else if (r.comment_view_model) {
                                   comment = map_comment_view(r.comment_view_model->comment_view_model, entities);
                               }
                               if (!comment) {
                                   warnings.push_back("comment thread without a readable comment");
                                   // Leaves only this visitor, so one unreadable thread costs a
                                   // warning and the walk goes on with the next item.
                                   return;
                               }
                               comment->pinned = r.rendering_priority == CommentPriority::PinnedComment;
                               comment->replies.ctoken = replies_token(r.replies);
                               // The count is known before any reply is loaded: a thread with 12
                               // replies gets a count of 12 here, while the replies themselves
                               // come later through the token.
                               comment->replies.count = comment->reply_count;
                               comment->replies.visitor_data = context.visitor_data;
                               page.items.push_back(std::move(*comment));
                           },
                           [&](const CommentRenderer& r) { page.items.push_back(map_comment_renderer(r)); },
                           [&](const CommentViewModel& r) {
                               if (auto comment = map_comment_view(r, entities))
                                   page.items.push_back(std::move(*comment));
                           },
                           [&](const ContinuationItemVariants& r) {
                               // If several continuation items carry a token, the last one is the
                               // page's; an item without a token does not erase an earlier one.
                               if (const auto* token = r.endpoint().token()) page.ctoken = *token;
                           },
                           [&](const CommentListItem::CommentsHeaderRenderer& r) {
                               if (r.count_text) page.count = util::parse_large_number(*r.count_text);
                           },
                           [&](const CommentListItem::Note& r) {
                               // A text that comes out empty as plain text would show as a blank
                               // entry, so it is skipped. Other notes travel in the comment list
                               // in their place, marked by the note flag and without id or author.
                               if (model::to_plaintext_yt_host(r.text, model::default_web_origin).empty()) return;
                               model::Comment note;
                               note.text = r.text;
                               note.note = true;
                               page.items.push_back(std::move(note));
                           },
                       },
                       item.value);
        }
    }
    return MappedRecord<CommentPage>{std::move(page), std::move(warnings)};
}

} // namespace skelda::client
