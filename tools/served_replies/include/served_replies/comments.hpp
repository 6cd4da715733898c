/*
 * Builds comments-page replies as JSON strings by filling raw-string templates with values worked
 * out from a comment's index, so an index gives the same text on each call. The two page functions
 * at the end pick a range of indexes, and served_comment_threads runs it through a thread builder
 * and a mutation builder. Those two call comment_facts separately with the same index, which is
 * what makes the keys in a thread match those of its entities. fill inserts values verbatim, so
 * each must already be valid JSON where its placeholder stands; a placeholder without a value
 * throws std::logic_error.
 */
#pragma once

// A first comments page as the web client receives it: the header slot (count, sort menu, the
// reply box), then threads carrying comment view models whose texts, authors and counts lie in
// the framework updates' entity payloads, each with its commands, tracking and accessibility
// blocks as served.

#include "served_replies/fill.hpp"
#include "served_replies/page_frame.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <utility>

namespace served_replies {

// The data of one comment, numbers included, held as text because fill takes string views. Nothing
// escapes it on the way into the templates, so a quote, backslash or line break in a field would
// break the JSON.
struct CommentFacts {
    std::string id;  // "Ugx00000012"
    // The templates add the suffixes. fill ends a placeholder name at the hyphen, so
    // `$key-comment` becomes this value followed by `-comment`.
    std::string key; // the base of the entity keys
    std::string text;
    std::string published;
    std::string author;    // "@viewer12"
    std::string author_id; // "UCviewer00000000000012"
    std::string likes;
    std::string replies;
};

// Depends on `i` alone, which is expected to be non-negative: a negative index would bring minus
// signs into the ids and negative remainders into the counts. For i = 12 the result has the id
// Ugx00000012, "13 days ago", @viewer12, 36 likes and 6 replies.
inline CommentFacts comment_facts(int i)
{
    CommentFacts facts;
    // Padding to eight digits keeps the ids equally long up to 99999999. The key below ends in the
    // same digits, so both differ from one index to the next.
    facts.id = fmt::format("Ugx{:08}", i);
    facts.key = fmt::format("EgtVZ3h7MDA6MDh9IAEoAQ%3D%3D{:08}", i);
    // The style run in served_comment_mutations covers 14 characters from the start, exactly the
    // words "Comment number", so a new opening here needs a new length there.
    facts.text =
        fmt::format("Comment number {}: this explanation finally made ownership click for me \U0001F980 thanks!", i);
    // Cycles through 1 to 30: index 29 gives 30 and index 30 gives 1 again.
    facts.published = fmt::format("{} days ago", i % 30 + 1);
    // The handle and the channel id use the same modulus so that they stay paired. Authors repeat
    // after 211 comments: comment 211 has the author of comment 0.
    facts.author = fmt::format("@viewer{}", i % 211);
    facts.author_id = fmt::format("UCviewer{:014}", i % 211);
    // The product is taken before the remainder, so the values run from 0 to 999: index 333 gives
    // 999 and index 334 gives 2.
    facts.likes = std::to_string(i * 3 % 1000);
    // From 1 to 7, not zero, because the thread template puts in the reply section and its
    // continuation whatever the count.
    facts.replies = std::to_string(i % 7 + 1);
    return facts;
}

// The thread carries the comment's id and the entity keys, but no text or author; of the counts it
// has just the number of replies, for the show and hide buttons. A reader has to look up the rest
// by key among the mutations for the same index.
inline std::string served_comment_thread(int i)
{
    CommentFacts c = comment_facts(i);
    // Each index gets a block of 1000 seeds, of which this function uses 1 to 7. The cast comes
    // first so that the product is computed in 64 bits. The mutations start their blocks at
    // 50,000,000, so the two sets stay apart for indexes below 10,000.
    std::uint64_t seed = static_cast<std::uint64_t>(i) * 1000 + 40'000'000;
    // The strings made in the value list are temporaries seen through string views. They last
    // until the end of this return expression, by which time fill has copied them into its own
    // result. `$tp5`, the long item form, is repeated on purpose in the thread, its reply dialog
    // and its logging block.
    return fill(
        R"({"commentThreadRenderer":{"replies":{"commentRepliesRenderer":{"contents":[{"continuationItemRenderer":{"trigger":"CONTINUATION_TRIGGER_ON_ITEM_SHOWN","continuationEndpoint":{"clickTrackingParams":"$tp1","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/next"}},"continuationCommand":{"token":"$reply_token","request":"CONTINUATION_REQUEST_TYPE_WATCH_NEXT"}}}}],"trackingParams":"$tp2","viewReplies":{"buttonRenderer":{"text":{"runs":[{"text":"$replies replies"}]},"icon":{"iconType":"EXPAND_MORE"},"trackingParams":"$tp3","iconPosition":"BUTTON_ICON_POSITION_TYPE_LEFT_OF_TEXT"}},"hideReplies":{"buttonRenderer":{"text":{"runs":[{"text":"$replies replies"}]},"icon":{"iconType":"EXPAND_LESS"},"trackingParams":"$tp4","iconPosition":"BUTTON_ICON_POSITION_TYPE_LEFT_OF_TEXT"}},"targetId":"comment-replies-item-$id"}},"trackingParams":"$tp5","renderingPriority":"RENDERING_PRIORITY_UNKNOWN","isModeratedEliteEnabled":true,"replyDialogPlaceholderEndpoint":{"clickTrackingParams":"$tp5","commandMetadata":{"webCommandMetadata":{"ignoreNavigation":true}},"showReplyDialogEndpoint":{"replyPlaceholderText":"Add a reply..."}},"commentViewModel":{"commentViewModel":{"commentKey":"$key-comment","sharedKey":"$key-shared","toolbarStateKey":"$key-toolbar","toolbarSurfaceKey":"$key-tsurface","commentId":"$id","commentSurfaceKey":"$key-surface","rendererContext":{"loggingContext":{"loggingDirectives":{"trackingParams":"$tp6","visibility":{"types":"12"},"enableDisplayloggerExperiment":true}}}}},"loggingDirectives":{"trackingParams":"$tp5","visibility":{"types":"12"},"enableDisplayloggerExperiment":true}}})",
        {{"id", c.id},
         {"key", c.key},
         {"replies", c.replies},
         {"tp1", tracking(seed + 1)},
         {"tp2", tracking(seed + 2)},
         {"tp3", tracking(seed + 3)},
         {"tp4", tracking(seed + 4)},
         {"tp5", item_tracking(seed + 5)},
         {"tp6", tracking(seed + 6)},
         {"reply_token", "Eg0SC3ZpZDAwMDAwMDAxGAYygwEa" + token(seed + 7, 180) + "%3D"}});
}

// The sign-in detour of a signed-out viewer's like, dislike and reply buttons.
inline std::string comment_sign_in(const CommentFacts& c, std::uint64_t seed)
{
    // Takes three seeds in a row, from `seed` to `seed + 2`, so calls whose values should differ
    // need seeds at least three apart. The result is a whole JSON object, to be placed without
    // quotes around its placeholder. The id goes into the `lc` parameter of the watch URL, which
    // ties the detour to the comment.
    return fill(
        R"({"innertubeCommand":{"clickTrackingParams":"$tp","commandMetadata":{"webCommandMetadata":{"ignoreNavigation":true}},"signInEndpoint":{"nextEndpoint":{"clickTrackingParams":"$tp","commandMetadata":{"webCommandMetadata":{"url":"/watch?v=vid00000001&lc=$id","webPageType":"WEB_PAGE_TYPE_WATCH","rootVe":3832}},"watchEndpoint":{"videoId":"vid00000001","params":"$params"}},"continueAction":"$action","idamTag":"66429"}}})",
        {{"tp", tracking(seed)},
         {"id", c.id},
         {"params", "OAHKAQ1" + token(seed + 1, 20)},
         {"action", "QUFFLUhqbG" + token(seed + 2, 300)}});
}

// Returns four objects separated by commas, without enclosing brackets, so the caller must place
// them inside an array. Their keys end in -comment, -toolbar, -surface and -tsurface, matching
// those named in the thread's view model.
inline std::string served_comment_mutations(int i)
{
    CommentFacts c = comment_facts(i);
    // Offsets 1 to 5 go to tracking values, and the three sign-in commands start at 10, 20 and 30,
    // which leaves room for the three seeds each of them uses.
    std::uint64_t seed = static_cast<std::uint64_t>(i) * 1000 + 50'000'000;
    // Built once and inserted twice, as the author's channel command and as the avatar's endpoint,
    // so both lead to the same channel with the same tracking value. The author text already
    // begins with "@", so the URL comes out as "/@viewer12".
    std::string channel_command = fill(
        R"({"innertubeCommand":{"clickTrackingParams":"$tp","commandMetadata":{"webCommandMetadata":{"url":"/$author","webPageType":"WEB_PAGE_TYPE_CHANNEL","rootVe":3611,"apiUrl":"/youtubei/v1/browse"}},"browseEndpoint":{"browseId":"$author_id","canonicalBaseUrl":"/$author"}}})",
        {{"tp", tracking(seed + 1)}, {"author", c.author}, {"author_id", c.author_id}});
    return fill(
        R"({"entityKey":"$key-comment","type":"ENTITY_MUTATION_TYPE_REPLACE","payload":{"commentEntityPayload":{"key":"$key-comment","properties":{"commentId":"$id","content":{"content":"$text","styleRuns":[{"startIndex":0,"length":14,"weightLabel":"FONT_WEIGHT_MEDIUM"}]},"publishedTime":"$published","replyLevel":0,"authorButtonA11y":"$author","toolbarStateKey":"$key-toolbar","translateButtonEntityKey":"$key-translate"},"author":{"channelId":"$author_id","displayName":"$author","avatarThumbnailUrl":"https://yt3.example.test/ytc/AIdro_$author_id=s88-c-k-c0x00ffffff-no-rj","isVerified":false,"isCurrentUser":false,"isCreator":false,"channelCommand":$channel,"isArtist":false},"toolbar":{"likeCountNotliked":"$likes","likeCountLiked":"$likes","replyCount":"$replies","creatorThumbnailUrl":"https://yt3.example.test/ytc/AIdro_creator=s88-c-k-c0x00ffffff-no-rj","likeInactiveTooltip":"Like","likeActiveTooltip":"Unlike","dislikeInactiveTooltip":"Dislike","dislikeActiveTooltip":"Remove dislike","heartActiveTooltip":"\u2764 by @ferristalks","replyCountA11y":"$replies replies","likeCountA11y":"$likes likes","likeButtonA11y":"Like this comment along with $likes other people","engagementToolbarStyle":{"value":"ENGAGEMENT_TOOLBAR_STYLE_VALUE_DEFAULT"}},"avatar":{"image":{"sources":[{"url":"https://yt3.example.test/ytc/AIdro_$author_id=s88-c-k-c0x00ffffff-no-rj","width":88,"height":88}]},"avatarImageSize":"AVATAR_SIZE_M","endpoint":$channel,"accessibilityText":"$author","loggingDirectives":{"trackingParams":"$tp2","visibility":{"types":"12"}}}}}},)"
        R"({"entityKey":"$key-toolbar","type":"ENTITY_MUTATION_TYPE_REPLACE","payload":{"engagementToolbarStateEntityPayload":{"key":"$key-toolbar","heartState":"$heart","likeState":"TOOLBAR_LIKE_STATE_INDIFFERENT","replyState":"TOOLBAR_REPLY_STATE_DEFAULT"}}},)"
        R"({"entityKey":"$key-surface","type":"ENTITY_MUTATION_TYPE_REPLACE","payload":{"commentSurfaceEntityPayload":{"key":"$key-surface","publishedTimeCommand":{"innertubeCommand":{"clickTrackingParams":"$tp3","commandMetadata":{"webCommandMetadata":{"url":"/watch?v=vid00000001&lc=$id","webPageType":"WEB_PAGE_TYPE_WATCH","rootVe":3832}},"watchEndpoint":{"videoId":"vid00000001","params":"OAHKAQ1$id","watchEndpointSupportedOnesieConfig":{"html5PlaybackOnesieConfig":{"commonConfig":{"url":"https://rr4---sn-q4fl6nds.example.test/initplayback?source=youtube&oeis=1&c=WEB&oad=3200&ovd=3200&oaad=11000&oavd=11000&ocs=700&oewis=1&oputc=1&ofpcc=1&msp=1&odepv=1&id=0123456789abcdef&ip=0.0.0.0&initcwndbps=2113750&mt=1734220145"}}}}}},"authorCommentDisplayProps":{"authorBadgeSize":"AUTHOR_BADGE_SIZE_SMALL"},"pdgCommentChip":null,"translateButtonEntityKey":"$key-translate","loggingDirectives":{"trackingParams":"$tp4","visibility":{"types":"12"}}}}},)"
        R"({"entityKey":"$key-tsurface","type":"ENTITY_MUTATION_TYPE_REPLACE","payload":{"engagementToolbarSurfaceEntityPayload":{"key":"$key-tsurface","likeCommand":$like,"dislikeCommand":$dislike,"replyCommand":$reply,"prepareAccountCommand":{"clickTrackingParams":"$tp5","signInEndpoint":{"hack":true}},"creatorHeartSignal":{"clickTrackingParams":"$tp5","commandMetadata":{"webCommandMetadata":{"sendPost":true}},"signalServiceEndpoint":{"signal":"CLIENT_SIGNAL","actions":[{"clickTrackingParams":"$tp5","openPopupAction":{"popup":{"tooltipRenderer":{"text":{"runs":[{"text":"Hearted by the creator"}]}}},"popupType":"TOAST"}}]}}}}})",
        {{"key", c.key},
         {"id", c.id},
         {"text", c.text},
         {"published", c.published},
         {"author", c.author},
         {"author_id", c.author_id},
         {"channel", channel_command},
         {"likes", c.likes},
         {"replies", c.replies},
         {"heart", i % 13 == 0 ? "TOOLBAR_HEART_STATE_HEARTED" : "TOOLBAR_HEART_STATE_UNHEARTED"},
         {"tp2", tracking(seed + 2)},
         {"tp3", tracking(seed + 3)},
         {"tp4", tracking(seed + 4)},
         {"tp5", tracking(seed + 5)},
         {"like", comment_sign_in(c, seed + 10)},
         {"dislike", comment_sign_in(c, seed + 20)},
         {"reply", comment_sign_in(c, seed + 30)}});
}

// `title` and `subtitle` become string views, so they must not be null; an empty subtitle still
// yields the field, with an empty string. Uses `seed` for tracking and `seed + 1` for the token.
inline std::string comments_sort_option(const char* title, const char* subtitle, bool selected, std::uint64_t seed)
{
    // `$selected` stands without quotes in the template, so the words true and false arrive as
    // JSON booleans and not as strings.
    return fill(
        R"({"title":"$title","selected":$selected,"serviceEndpoint":{"clickTrackingParams":"$tp","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/next"}},"continuationCommand":{"token":"$token","request":"CONTINUATION_REQUEST_TYPE_WATCH_NEXT","command":{"clickTrackingParams":"$tp","showReloadUiCommand":{"targetId":"comments-section"}}}},"subtitle":"$subtitle","trackingParams":"$tp"})",
        {{"title", title},
         {"subtitle", subtitle},
         {"selected", selected ? "true" : "false"},
         {"tp", tracking(seed)},
         {"token",
          "Eg0SC3ZpZDAwMDAwMDAxGAYyOCIRIgt2aWQwMDAwMDAwMTAAeAJCEGNvbW1lbnRzLXNlY3Rpb24" + token(seed + 1, 40)}});
}

// Threads `first` to `first + count - 1` and their entity mutations, each list joined with commas.
inline std::pair<std::string, std::string> served_comment_threads(int first, int count)
{
    std::string items;
    std::string mutations;
    // A count of zero or less skips the loop and leaves both strings empty.
    for (int i = first; i < first + count; ++i) {
        // Compares with `first` and not with zero, because a continuation starts at 20 and would
        // otherwise open both lists with a comma.
        if (i != first) {
            items += ',';
            mutations += ',';
        }
        // Both builders get the same index in the same pass, which keeps threads and entities in
        // step: 20 threads come with 80 mutations.
        items += served_comment_thread(i);
        mutations += served_comment_mutations(i);
    }
    // The moves matter because naming the locals inside the braces would otherwise copy two large
    // strings into the pair.
    return {std::move(items), std::move(mutations)};
}

// A first comments page of `threads` threads (the service sends 20), as served.
inline std::string served_comments(int threads)
{
    // `threads` must be at least 1: the template has a comma between `$items` and the continuation
    // item, so an empty list would not give valid JSON.
    auto [items, mutations] = served_comment_threads(0, threads);
    // Two reload commands aim at the same section, one for the header slot and one for the body
    // slot, and the body ends with the item that holds the next page's token. The total shown in
    // the header is fixed text and does not follow `threads`. The submit button's sign-in command
    // borrows the id of comment 0. Of the two sort options, just the first is marked as selected.
    return fill(
        R"({"responseContext":$context,"trackingParams":"$tp1","onResponseReceivedEndpoints":[{"clickTrackingParams":"$tp1","reloadContinuationItemsCommand":{"targetId":"comments-section","continuationItems":[{"commentsHeaderRenderer":{"countText":{"runs":[{"text":"21,051"},{"text":" Comments"}]},"createRenderer":{"commentSimpleboxRenderer":{"submitButton":{"buttonRenderer":{"style":"STYLE_PRIMARY","size":"SIZE_DEFAULT","isDisabled":true,"text":{"runs":[{"text":"Comment"}]},"serviceEndpoint":$sign_in,"accessibility":{"label":"Comment"},"trackingParams":"$tp2"}},"cancelButton":{"buttonRenderer":{"style":"STYLE_TEXT","size":"SIZE_DEFAULT","isDisabled":false,"text":{"runs":[{"text":"Cancel"}]},"accessibility":{"label":"Cancel"},"trackingParams":"$tp2"}},"authorThumbnail":{"thumbnails":[{"url":"https://yt3.example.test/a/default-user=s88-c-k-c0x00ffffff-no-rj","width":88,"height":88}],"accessibility":{"accessibilityData":{"label":"Default profile photo"}}},"placeholderText":{"runs":[{"text":"Add a comment..."}]},"trackingParams":"$tp2","avatarSize":"SIMPLEBOX_AVATAR_SIZE_TYPE_DEFAULT","emojiButton":{"buttonRenderer":{"style":"STYLE_TEXT","size":"SIZE_DEFAULT","icon":{"iconType":"EMOJI"},"trackingParams":"$tp2"}},"emojiPicker":{"emojiPickerRenderer":{"id":"emoji","categories":[{"emojiPickerCategoryRenderer":{"categoryId":"people","title":{"simpleText":"People"},"emojiIds":["\ud83d\ude00","\ud83d\ude03","\ud83d\ude04","\ud83d\ude01","\ud83d\ude06","\ud83d\ude05","\ud83d\ude02","\ud83e\udd23"],"trackingParams":"$tp2","imageLoadingLazy":true,"categoryType":"CATEGORY_TYPE_UNICODE"}}],"categoryButtons":[{"emojiPickerCategoryButtonRenderer":{"categoryId":"people","icon":{"iconType":"EMOJI_PEOPLE"},"tooltip":"People","accessibility":{"accessibilityData":{"label":"People"}}}}],"searchPlaceholderText":{"runs":[{"text":"Search emoji"}]},"searchNoResultsText":{"runs":[{"text":"No emoji found"}]},"pickSkinToneText":{"runs":[{"text":"Pick an emoji skin tone"}]},"trackingParams":"$tp2","clearSearchLabel":"Clear search","skinToneGenericLabel":"Generic skin tone","skinToneLightLabel":"Light skin tone","skinToneMediumLightLabel":"Medium light skin tone","skinToneMediumLabel":"Medium skin tone","skinToneMediumDarkLabel":"Medium dark skin tone","skinToneDarkLabel":"Dark skin tone"}},"emojiButtonAccessibility":{"label":"Emoji"}}},"sortMenu":{"sortFilterSubMenuRenderer":{"subMenuItems":[$top,$newest],"icon":{"iconType":"SORT"},"accessibility":{"accessibilityData":{"label":"Sort comments"}},"title":"Sort by","trackingParams":"$tp3"}},"titleText":{"runs":[{"text":"Comments"}]},"commentsCount":{"runs":[{"text":"21K"}]},"showSeparator":true,"trackingParams":"$tp4","unicodeEmojisUrl":"https://www.example.test/s/desktop/28b0985e/jsbin/www-emoji-data.js","loggingDirectives":{"trackingParams":"$tp4","visibility":{"types":"12"},"enableDisplayloggerExperiment":true}}}],"slot":"RELOAD_CONTINUATION_SLOT_HEADER"}},{"clickTrackingParams":"$tp1","reloadContinuationItemsCommand":{"targetId":"comments-section","continuationItems":[$items,{"continuationItemRenderer":{"trigger":"CONTINUATION_TRIGGER_ON_ITEM_SHOWN","continuationEndpoint":{"clickTrackingParams":"$tp5","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/next"}},"continuationCommand":{"token":"$token","request":"CONTINUATION_REQUEST_TYPE_WATCH_NEXT"}}}}],"slot":"RELOAD_CONTINUATION_SLOT_BODY"}}],"frameworkUpdates":{"entityBatchUpdate":{"mutations":[$mutations],"timestamp":{"seconds":"1734220145","nanos":716834112}}}})",
        {{"context", response_context("watch", "", 3832, 31)},
         {"tp1", item_tracking(41)},
         {"tp2", tracking(42)},
         {"tp3", tracking(43)},
         {"tp4", tracking(44)},
         {"tp5", tracking(45)},
         {"sign_in", comment_sign_in(comment_facts(0), 46)},
         {"top", comments_sort_option("Top comments", "", true, 47)},
         {"newest", comments_sort_option("Newest first", "", false, 48)},
         {"items", items},
         {"token", "Eg0SC3ZpZDAwMDAwMDAxGAYy" + token(49, 420) + "%3D%3D"},
         {"mutations", mutations}});
}

// The next page of a comments section, as the client gets it for the continuation token: `threads`
// threads after the first page's (the service sends 20) appended to the section, their entities in
// the framework updates, and the token of the page after.
inline std::string served_comments_continuation(int threads)
{
    // The start is fixed at 20, so the pages join without a gap or a repeat just when the first
    // page was made with 20 threads; after a first page of 30, comments 20 to 29 would appear
    // twice. As there, `threads` must be at least 1.
    auto [items, mutations] = served_comment_threads(20, threads);
    // One append action replaces the two reload commands of the first page, and no header is sent.
    // The token comes from seed 54 where the first page uses 49, so a client sees a new token
    // here, but repeated calls give the same one.
    return fill(
        R"({"responseContext":$context,"trackingParams":"$tp1","onResponseReceivedEndpoints":[{"clickTrackingParams":"$tp1","appendContinuationItemsAction":{"continuationItems":[$items,{"continuationItemRenderer":{"trigger":"CONTINUATION_TRIGGER_ON_ITEM_SHOWN","continuationEndpoint":{"clickTrackingParams":"$tp2","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/next"}},"continuationCommand":{"token":"$token","request":"CONTINUATION_REQUEST_TYPE_WATCH_NEXT"}}}}],"targetId":"comments-section"}}],"frameworkUpdates":{"entityBatchUpdate":{"mutations":[$mutations],"timestamp":{"seconds":"1734220171","nanos":204418733}}}})",
        {{"context", response_context("watch", "", 3832, 51)},
         {"tp1", item_tracking(52)},
         {"tp2", tracking(53)},
         {"items", items},
         {"token", "Eg0SC3ZpZDAwMDAwMDAxGAYy" + token(54, 420) + "%3D%3D"},
         {"mutations", mutations}});
}

} // namespace served_replies
