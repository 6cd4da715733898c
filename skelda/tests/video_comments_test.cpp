/*
 * Checks the decoding of a comments page, from the whole document down to single entity mutations.
 * A page has two halves: a list of threads, replies and continuations, and a batch of mutations
 * stored by entity key. A comment in the view-model form holds just keys, and its text, surface
 * and toolbar state are found by looking those keys up in the batch. Lists on both sides drop
 * elements that fail and keep a warning with the raw text, whereas errors in the surrounding
 * objects fail the document. The tests near the end cover the key lookup itself: replacement,
 * comparison, copying and many keys.
 */
#include "skelda/response/video_comments.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace skelda::response::video_details {
namespace {

using testing::error_of;
using testing::fixture;
using testing::parse;

// Walks one fixture through both halves of the page. ASSERT guards each size, optional or pointer
// that later lines index or dereference, so a wrong fixture ends the test with a message instead
// of a crash.
TEST(VideoCommentsDocument, HandWrittenCommentsPageDecodesEndToEnd)
{
    auto page = decode_video_comments(fixture("comments_page.json"));
    ASSERT_TRUE(page) << page.error().text();

    const auto& actions = page->on_response_received_endpoints;
    ASSERT_EQ(actions.items.size(), 2u);
    // An action with two commands is dropped from the list, and the warning quotes it exactly as
    // it was sent.
    ASSERT_EQ(actions.warnings.size(), 1u);
    EXPECT_EQ(
        actions.warnings[0].text,
        R"(error deserializing item: {"appendContinuationItemsAction":{},"reloadContinuationItemsCommand":{"continuationItems":[]}})");

    const auto& items = actions.items[0].append_continuation_items_action.continuation_items;
    ASSERT_EQ(items.items.size(), 4u);
    // The unknown renderer is missing from the four items but shows up in the warning, so items
    // after it move up by one index.
    ASSERT_EQ(items.warnings.size(), 1u);
    EXPECT_EQ(items.warnings[0].text, R"(error deserializing item: {"notACommentRenderer":{}})");

    EXPECT_EQ(std::get<CommentListItem::CommentsHeaderRenderer>(items.items[0].value).count_text, "312 Comments");

    // std::get throws if the item holds another alternative, so each of these lines also checks
    // the kind of item.
    const auto& thread = std::get<CommentThreadRenderer>(items.items[1].value);
    EXPECT_EQ(thread.rendering_priority, CommentPriority::PinnedComment);
    ASSERT_TRUE(thread.comment);
    const auto& comment = thread.comment->comment_renderer;
    EXPECT_EQ(comment.author_text, "@alice");
    ASSERT_TRUE(comment.author_endpoint);
    ASSERT_EQ(comment.content_text.size(), 2u);
    EXPECT_EQ(comment.content_text[1].text, "talk");
    EXPECT_EQ(comment.published_time_text, "2 days ago");
    EXPECT_EQ(comment.comment_id, "Ugw-alice");
    EXPECT_EQ(comment.reply_count, 2u);
    // The vote count is kept as the displayed text, while the reply count is a number.
    EXPECT_EQ(comment.vote_count, "1.2K");
    ASSERT_TRUE(comment.author_comment_badge);
    ASSERT_TRUE(comment.action_buttons.comment_action_buttons_renderer.creator_heart);
    EXPECT_TRUE(
        comment.action_buttons.comment_action_buttons_renderer.creator_heart->creator_heart_renderer.is_hearted);
    const auto& replies = thread.replies.comment_replies_renderer.contents.items;
    ASSERT_EQ(replies.size(), 1u);
    const auto& reply = std::get<CommentRenderer>(replies[0].value);
    // The reply shows the smallest comment: the author's name and the heart may be missing and the
    // content may be empty.
    EXPECT_TRUE(reply.author_is_channel_owner);
    EXPECT_FALSE(reply.author_text);
    EXPECT_TRUE(reply.content_text.empty());
    EXPECT_FALSE(reply.action_buttons.comment_action_buttons_renderer.creator_heart);

    // A thread carries its comment either inline or as a view model. This one has no inline
    // comment, and its missing priority reads as Unknown.
    const auto& view_thread = std::get<CommentThreadRenderer>(items.items[2].value);
    EXPECT_FALSE(view_thread.comment);
    EXPECT_EQ(view_thread.rendering_priority, CommentPriority::Unknown);
    ASSERT_TRUE(view_thread.comment_view_model);
    const auto& view_model = view_thread.comment_view_model->comment_view_model;
    EXPECT_EQ(view_model.comment_key, "key-comment-carol");

    const auto& more = std::get<ContinuationItemVariants>(items.items[3].value);
    EXPECT_TRUE(std::holds_alternative<ContinuationItemVariants::Button>(more.value));
    // The token is reached through the same call whether the continuation is a button, as here, or
    // comes in another form.
    EXPECT_EQ(*more.endpoint().token(), "page-2");
    const auto& appended = actions.items[1].append_continuation_items_action.continuation_items.items;
    EXPECT_EQ(*std::get<ContinuationItemVariants>(appended.at(0).value).endpoint().token(), "page-2b");

    ASSERT_TRUE(page->framework_updates);
    const auto& mutations = page->framework_updates->entity_batch_update.mutations;
    // The four are the comment, its surface, its toolbar state and one entity of an unknown kind.
    // Elements that failed are not counted.
    EXPECT_EQ(mutations.size(), 4u);
    // The key from the list half leads to the content in the batch half.
    const auto* entity = mutations.find(view_model.comment_key);
    ASSERT_NE(entity, nullptr);
    const auto& payload = std::get<CommentEntityPayload>(entity->value);
    EXPECT_EQ(payload.properties.published_time, "3 hours ago (edited)");
    EXPECT_EQ(payload.properties.content.at(0).text, "First \xF0\x9F\x8E\x89 (edited)");
    // The payload has no author, which is allowed; the properties, toolbar and avatar beside it
    // are still decoded.
    EXPECT_FALSE(payload.author);
    EXPECT_EQ(payload.toolbar.like_count_notliked, "7");
    EXPECT_EQ(payload.avatar.image.thumbnails.size(), 1u);
    const auto* surface = mutations.find(view_model.comment_surface_key);
    ASSERT_NE(surface, nullptr);
    // The surface payload exists for a comment without a voice reply; only its container is empty.
    EXPECT_FALSE(std::get<CommentSurfaceEntityPayload>(surface->value).voice_reply_container_view_model);
    const auto* toolbar = mutations.find(view_model.toolbar_state_key);
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(std::get<Payload::EngagementToolbarStateEntityPayload>(toolbar->value).heart_state, HeartState::Hearted);
    ASSERT_NE(mutations.find("key-other"), nullptr);
    // A payload of an unknown kind is kept as a skipped value, so its key is found. That differs
    // from a known kind with bad content, whose key is absent.
    EXPECT_TRUE(std::holds_alternative<json::Skipped>(mutations.find("key-other")->value));
    EXPECT_EQ(mutations.find("key-broken"), nullptr);
    // Warnings follow the order of the elements: first the bare string, then the mutation with an
    // unknown heart state.
    ASSERT_EQ(mutations.warnings.size(), 2u);
    EXPECT_EQ(mutations.warnings[0].text, R"(error deserializing item: "bare-string")");
    EXPECT_EQ(
        mutations.warnings[1].text,
        R"(error deserializing item: {"entityKey":"key-broken","payload":{"engagementToolbarStateEntityPayload":{"heartState":"TOOLBAR_HEART_STATE_MAYBE"}}})");
}

TEST(VideoCommentsDocument, DocumentLevelOutcomes)
{
    struct Case {
        const char* body;
        const char* outcome;
    };
    // The list of endpoints is required, while the updates may be missing or null. Once the
    // updates are an object, each level below must be complete: {} fails for the batch, and an
    // empty batch fails for its mutations. The array form does not share the optional second
    // field, so [[]] with one element is too short. An empty list of mutations is fine.
    const Case cases[] = {
        {R"({"onResponseReceivedEndpoints":[]})", "decoded"},
        {R"({"onResponseReceivedEndpoints":[],"frameworkUpdates":null})", "decoded"},
        {R"({})", "missing field `onResponseReceivedEndpoints`"},
        {R"([[]])", "invalid length 1, expected struct VideoComments with 2 elements"},
        {R"({"onResponseReceivedEndpoints":[],"frameworkUpdates":{}})", "missing field `entityBatchUpdate`"},
        {R"({"onResponseReceivedEndpoints":[],"frameworkUpdates":{"entityBatchUpdate":{}}})",
         "missing field `mutations`"},
        {R"({"onResponseReceivedEndpoints":[],"frameworkUpdates":{"entityBatchUpdate":{"mutations":{}}}})",
         "invalid type: map, expected sequence of entity mutations"},
        {R"({"onResponseReceivedEndpoints":[],"frameworkUpdates":{"entityBatchUpdate":{"mutations":[]}}})", "decoded"},
        {R"("text")", "invalid type: string \"text\", expected struct VideoComments"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of<VideoComments>(c.body), c.outcome) << c.body;
}

// Comments in the view-model form as the service sends them: a voice reply's transcript is read
// from its surface payload, a view model without its surface key is dropped with a warning, and a
// voice reply without its transcript fails its mutation.
TEST(VideoCommentsDocument, ViewModelCommentsKeepTheirSurfaceAndVoiceReply)
{
    auto page = decode_video_comments(fixture("comments_voice_reply.json"));
    ASSERT_TRUE(page) << page.error().text();
    const auto& list =
        page->on_response_received_endpoints.items.at(0).append_continuation_items_action.continuation_items;
    ASSERT_EQ(list.items.size(), 2u);
    // The dropped view model leaves two items, so the indexes in the cases below count kept items,
    // not sent ones.
    ASSERT_EQ(list.warnings.size(), 1u);
    EXPECT_NE(list.warnings[0].text.find("UgxNoSurface"), std::string::npos) << list.warnings[0].text;

    ASSERT_TRUE(page->framework_updates);
    const auto& mutations = page->framework_updates->entity_batch_update.mutations;
    // A case without a transcript stands for a comment whose surface has no voice reply.
    struct Case {
        std::size_t item;
        std::optional<std::string_view> transcript;
    };
    for (const Case& c : {Case{0, "Thanks for watching, part two is out Friday"}, Case{1, std::nullopt}}) {
        // Takes the path a reader of the page has to take: thread, view model, surface key,
        // mutation, voice reply.
        const auto& view_model = std::get<CommentThreadRenderer>(list.items[c.item].value).comment_view_model;
        ASSERT_TRUE(view_model);
        const std::string& key = view_model->comment_view_model.comment_surface_key;
        const auto* surface = mutations.find(key);
        ASSERT_NE(surface, nullptr) << key;
        const auto& voice = std::get<CommentSurfaceEntityPayload>(surface->value).voice_reply_container_view_model;
        // Presence must match in both directions; after that, a case without a voice reply has
        // nothing more to compare.
        ASSERT_EQ(voice.has_value(), c.transcript.has_value()) << key;
        if (!voice) continue;
        // The style runs split the text; together they are the transcript.
        std::string transcript;
        for (const auto& component : voice->voice_reply_container_view_model.transcript_text)
            transcript += component.text;
        EXPECT_EQ(transcript, *c.transcript);
    }
    // A voice container without a transcript fails the whole mutation, so the key itself is
    // missing instead of leading to a surface without a voice reply.
    EXPECT_EQ(mutations.find("UgxBroken-surface"), nullptr);
    ASSERT_EQ(mutations.warnings.size(), 1u);
    EXPECT_NE(mutations.warnings[0].text.find("UgxBroken-surface"), std::string::npos);
}

TEST(CommentListItems, ShapesOfItemsAndComments)
{
    const std::string buttons = R"("actionButtons":{"commentActionButtonsRenderer":{}})";
    // Holds the required members of a comment without the outer braces, so a case can add members
    // after it. Repeating a member already listed here gives a duplicate error, not a type error.
    const std::string base =
        R"("contentText":{"runs":[]},"publishedTimeText":"now","commentId":"c","authorIsChannelOwner":false,)" +
        buttons;
    struct Case {
        std::string body;
        const char* outcome;
    };
    // The header may be an array of at most one element. A comment with just the required members
    // decodes, and an unreadable author name or endpoint is ignored. The counts are stricter: a
    // negative or quoted reply count fails, and a vote count may be null but not a number. Plain
    // content needs a body written out in full, because adding it to the base would report the
    // duplicate first. A thread may be empty, but a reply or comment object inside it may not, and
    // a view model needs all of its keys.
    const Case cases[] = {
        {R"({"commentsHeaderRenderer":[]})", "decoded"},
        {R"({"commentsHeaderRenderer":[{"simpleText":"5"}]})", "decoded"},
        {R"({"commentsHeaderRenderer":[null,null]})", "invalid length 2, expected 1 element in sequence"},
        {R"({"commentsHeaderRenderer":"x"})", "invalid type: string \"x\", expected struct variant"},
        {R"({"continuationItemRenderer":{}})",
         "data did not match any variant of untagged enum ContinuationItemVariants"},
        {R"("commentRenderer")", "invalid type: unit variant, expected newtype variant"},
        {R"({"commentRenderer":{},"commentViewModel":{}})", "invalid value: map, expected map with a single key"},
        {"{\"commentRenderer\":{" + base + "}}", "decoded"},
        {"{\"commentRenderer\":{" + base + R"(,"authorText":5,"authorEndpoint":"x"}})", "decoded"},
        {"{\"commentRenderer\":{" + base + R"(,"replyCount":-1}})", "invalid value: integer `-1`, expected u64"},
        {"{\"commentRenderer\":{" + base + R"(,"replyCount":"3"}})", "invalid type: string \"3\", expected u64"},
        {"{\"commentRenderer\":{" + base + R"(,"voteCount":null}})", "decoded"},
        {"{\"commentRenderer\":{" + base + R"(,"voteCount":3}})",
         "data did not match any variant of untagged enum Text"},
        {"{\"commentRenderer\":{" + base + R"(,"contentText":"plain"}})", "duplicate field `contentText`"},
        {R"({"commentRenderer":{"contentText":"plain","publishedTimeText":"now","commentId":"c","authorIsChannelOwner":false,)" +
             buttons + "}}",
         "invalid type: string \"plain\", expected struct RichTextInternal"},
        {R"({"commentRenderer":{"contentText":{"runs":[]},"publishedTimeText":5,"commentId":"c","authorIsChannelOwner":false,)" +
             buttons + "}}",
         "data did not match any variant of untagged enum Text"},
        {"{\"commentRenderer\":{" + base + R"(,"actionButtons":{}}})", "duplicate field `actionButtons`"},
        {R"({"commentThreadRenderer":{}})", "decoded"},
        {R"({"commentThreadRenderer":{"replies":{}}})", "missing field `commentRepliesRenderer`"},
        {R"({"commentThreadRenderer":{"renderingPriority":5}})", "decoded"},
        {R"({"commentThreadRenderer":{"comment":{}}})", "missing field `commentRenderer`"},
        {R"({"commentViewModel":{"commentId":"a","commentKey":"b","commentSurfaceKey":"c"}})",
         "missing field `toolbarStateKey`"},
        {R"({"commentViewModel":{"commentId":"a","commentKey":"b","toolbarStateKey":"c"}})",
         "missing field `commentSurfaceKey`"},
        {R"({"commentViewModel":{"commentId":"a","commentKey":"b","commentKey":"b","commentSurfaceKey":"c","toolbarStateKey":"d"}})",
         "duplicate field `commentKey`"},
    };
    // The outcome is the error message, or "decoded" when the item parses.
    for (const auto& c : cases) EXPECT_EQ(error_of<CommentListItem>(c.body), c.outcome) << c.body;
}

TEST(CommentEntityPayloads, PayloadForms)
{
    struct Case {
        const char* body;
        const char* outcome;
    };
    // An unknown kind decodes whatever it contains, but two keys fail even if one of them is
    // unknown. Like counts must be strings. The voice container is nested twice under the same
    // name: null at the outer level means no voice reply, an empty outer object lacks the inner
    // one, and an empty inner one lacks its transcript.
    const Case cases[] = {
        {R"({"none":{"anything":true}})", "decoded"},
        {R"({"commentEntityPayload":{},"none":{}})", "invalid value: map, expected map with a single key"},
        {R"("commentEntityPayload")", "invalid type: unit variant, expected newtype variant"},
        {R"("engagementToolbarStateEntityPayload")", "invalid type: unit variant, expected struct variant"},
        {R"({"engagementToolbarStateEntityPayload":{"heartState":"TOOLBAR_HEART_STATE_UNHEARTED"}})", "decoded"},
        {R"({"commentEntityPayload":{"properties":{"content":{"content":"x"},"publishedTime":"now"},"toolbar":{"likeCountNotliked":1,"replyCount":"0"}}})",
         "invalid type: integer `1`, expected a string"},
        {R"({"commentSurfaceEntityPayload":{"voiceReplyContainerViewModel":{"voiceReplyContainerViewModel":{}}}})",
         "missing field `transcriptText`"},
        {R"({"commentSurfaceEntityPayload":{"voiceReplyContainerViewModel":null}})", "decoded"},
        {R"({"commentSurfaceEntityPayload":{"voiceReplyContainerViewModel":{}}})",
         "missing field `voiceReplyContainerViewModel`"},
        {R"({"commentSurfaceEntityPayload":[]})",
         "invalid length 0, expected struct CommentSurfaceEntityPayload with 1 element"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of<Payload>(c.body), c.outcome) << c.body;

    // The three badges default to false when the author does not mention them.
    auto author = parse<CommentAuthor>(R"({"channelId":"UC1","displayName":"@d"})");
    ASSERT_TRUE(author);
    EXPECT_FALSE(author->is_verified || author->is_artist || author->is_creator);
}

TEST(EntityMutationsList, TheLastMutationOfAKeyHoldsWhateverOrderTheKeysCome)
{
    // The state is pasted onto the common prefix, so HEARTED and UNHEARTED give valid payloads and
    // MAYBE gives one that fails to decode.
    auto toolbar = [](std::string_view key, std::string_view state) {
        return "{\"entityKey\":\"" + std::string(key) +
               "\",\"payload\":{\"engagementToolbarStateEntityPayload\":{\"heartState\":\"TOOLBAR_HEART_STATE_" +
               std::string(state) + "\"}}}";
    };
    // Folds a missing key and the two states into one word, so a failed comparison shows which of
    // the three was found.
    auto heart = [](const EntityMutations& mutations, std::string_view key) -> std::string {
        const Payload* found = mutations.find(key);
        if (!found) return "absent";
        return std::get<Payload::EngagementToolbarStateEntityPayload>(found->value).heart_state == HeartState::Hearted
                   ? "hearted"
                   : "unhearted";
    };
    // "k-b" changes twice, "k-a" once after a failed mutation of its own; "k" sorts before both.
    std::string body = "[" + toolbar("k-b", "HEARTED") + "," + toolbar("k-a", "UNHEARTED") + "," +
                       toolbar("k-b", "UNHEARTED") + "," + toolbar("k-a", "MAYBE") + "," + toolbar("k", "HEARTED") +
                       "," + toolbar("k-a", "HEARTED") + "," + toolbar("k-b", "HEARTED") + "]";
    auto mutations = parse<EntityMutations>(body);
    ASSERT_TRUE(mutations) << mutations.error().text();
    // Seven elements go in. One fails and three keys remain: "k-b" goes hearted, unhearted,
    // hearted, and "k-a" goes unhearted, then fails, then hearted. The failed element must not
    // remove or change the value already held.
    EXPECT_EQ(mutations->size(), 3u);
    EXPECT_EQ(heart(*mutations, "k-a"), "hearted");
    EXPECT_EQ(heart(*mutations, "k-b"), "hearted");
    EXPECT_EQ(heart(*mutations, "k"), "hearted");
    // Neither a shared beginning of two keys nor a key that would sort after the last one may
    // match.
    EXPECT_EQ(heart(*mutations, "k-"), "absent");
    EXPECT_EQ(heart(*mutations, "k-c"), "absent");
    // Replacing an earlier payload is normal and gives no warning; the one here is for the failed
    // element.
    EXPECT_EQ(mutations->warnings.size(), 1u);

    // Equal when the keys hold equal payloads, whatever was replaced on the way.
    auto settled = parse<EntityMutations>("[" + toolbar("k-a", "MAYBE") + "," + toolbar("k", "HEARTED") + "," +
                                          toolbar("k-b", "HEARTED") + "," + toolbar("k-a", "HEARTED") + "]");
    ASSERT_TRUE(settled);
    EXPECT_EQ(*mutations, *settled);
    // Differs from the settled list in the state of "k-b" alone, so the comparison has to look at
    // payloads and not just at keys.
    auto other = parse<EntityMutations>("[" + toolbar("k-a", "MAYBE") + "," + toolbar("k", "HEARTED") + "," +
                                        toolbar("k-b", "UNHEARTED") + "," + toolbar("k-a", "HEARTED") + "]");
    ASSERT_TRUE(other);
    EXPECT_NE(*mutations, *other);

    // The keys are the map's own: the parser has read other replies since, and a copy finds them.
    EntityMutations copy = *mutations;
    // The copy was made after two more parses, so keys that still pointed into the first reply's
    // text could no longer be relied on.
    EXPECT_EQ(heart(copy, "k-b"), "hearted");
    EXPECT_EQ(heart(copy, "k"), "hearted");
    EXPECT_EQ(heart(copy, "k-c"), "absent");
    EXPECT_EQ(copy, *settled);
}

// An element is kept only as an object with one string key and one payload that decodes; any
// other shape is dropped with its warning and leaves the elements around it.
TEST(EntityMutationsList, OnlyWholeMutationsAreKept)
{
    const std::string heart = R"({"engagementToolbarStateEntityPayload":{"heartState":"TOOLBAR_HEART_STATE_HEARTED"}})";
    // The cases are a missing key, a missing payload, a key that is a number, each member given
    // twice, a null payload, the array form and a bare null. Where a key is readable it is "k",
    // which the lookup below expects to be absent.
    const std::string dropped[] = {
        R"({"payload":)" + heart + "}",
        R"({"entityKey":"k"})",
        R"({"entityKey":7,"payload":)" + heart + "}",
        R"({"entityKey":"k","entityKey":"k","payload":)" + heart + "}",
        R"({"entityKey":"k","payload":)" + heart + R"(,"payload":)" + heart + "}",
        R"({"entityKey":"k","payload":null})",
        R"(["k",)" + heart + "]",
        "null",
    };
    // The bad element sits between two good ones. The first of these has an extra member and the
    // last has its payload before its key, so neither unknown members nor the order of members may
    // cause a drop.
    for (const std::string& element : dropped) {
        auto mutations = parse<EntityMutations>(R"([{"entityKey":"a","type":"X","payload":)" + heart + "}," + element +
                                                R"(,{"payload":)" + heart + R"(,"entityKey":"b"}])");
        ASSERT_TRUE(mutations) << element;
        EXPECT_EQ(mutations->size(), 2u) << element;
        EXPECT_NE(mutations->find("a"), nullptr) << element;
        EXPECT_NE(mutations->find("b"), nullptr) << element;
        EXPECT_EQ(mutations->find("k"), nullptr) << element;
        ASSERT_EQ(mutations->warnings.size(), 1u) << element;
        // The warning must repeat the element character for character, so the raw text has to be
        // kept until decoding has succeeded.
        EXPECT_EQ(mutations->warnings[0].text, "error deserializing item: " + element) << element;
    }
}

// Hundreds of keys of every length up to past a few words, the empty one too, some changed later
// in the list: each is found with its last payload, and near misses are not found.
TEST(EntityMutationsList, EveryKeyOfAPageIsFoundAmongHundreds)
{
    auto toolbar = [](const std::string& key, bool hearted) {
        return "{\"entityKey\":\"" + key +
               "\",\"payload\":{\"engagementToolbarStateEntityPayload\":{\"heartState\":\"TOOLBAR_HEART_STATE_" +
               (hearted ? "HEARTED" : "UNHEARTED") + "\"}}}";
    };
    // Up to forty letters k, then the number: 0 gives "0", 40 gives forty letters and "40", and 41
    // starts again with "41". The number at the end keeps the keys distinct, while the long shared
    // beginnings make a comparison of the first characters useless. The longest keys have 43
    // characters, as for 122.
    auto key_of = [](std::size_t i) { return std::string(i % 41, 'k') + std::to_string(i); };
    // The empty key is an ordinary key and must be found like the others.
    std::string body = "[" + toolbar("", true);
    const std::size_t count = 300;
    // First pass: even numbers are hearted and odd ones are not.
    for (std::size_t i = 0; i < count; ++i) body += "," + toolbar(key_of(i), i % 2 == 0);
    // Second pass: each third key comes again with the opposite state, far from its first place in
    // the list.
    for (std::size_t i = 0; i < count; i += 3) body += "," + toolbar(key_of(i), i % 2 != 0);
    body += "]";
    auto mutations = parse<EntityMutations>(body);
    ASSERT_TRUE(mutations) << mutations.error().text();
    // The repeated keys replace their payloads, so 300 keys and the empty one make 301.
    EXPECT_EQ(mutations->size(), count + 1);
    // An empty optional means the key is absent, which keeps that result apart from an unhearted
    // state.
    auto hearted = [&](const std::string& key) {
        const Payload* found = mutations->find(key);
        if (!found) return std::optional<bool>{};
        return std::optional<bool>{std::get<Payload::EngagementToolbarStateEntityPayload>(found->value).heart_state ==
                                   HeartState::Hearted};
    };
    EXPECT_EQ(hearted(""), true);
    for (std::size_t i = 0; i < count; ++i) {
        bool changed = i % 3 == 0;
        // Being changed flips the first state. Key 3 starts unhearted and ends hearted, key 6 does
        // the opposite, and key 4 is not repeated and stays hearted.
        EXPECT_EQ(hearted(key_of(i)), (i % 2 == 0) != changed) << key_of(i);
        // One more character at the end or the beginning must miss, so a lookup has to compare the
        // full length and not just a matching part.
        EXPECT_EQ(hearted(key_of(i) + "x"), std::nullopt) << key_of(i);
        EXPECT_EQ(hearted("x" + key_of(i)), std::nullopt) << key_of(i);
    }
    // Parsing the same text twice must give equal maps, which tests the comparison on hundreds of
    // keys with replacements among them.
    EXPECT_EQ(*mutations, *parse<EntityMutations>(body));
}

} // namespace
} // namespace skelda::response::video_details
