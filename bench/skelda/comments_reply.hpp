/*
 * Builds a comments reply as JSON text in which each comment is split over two distant places
 * joined by keys. For each index, one function writes the thread, which holds ids and entity keys,
 * and another writes the entities that carry the content under the same keys. The page builder
 * collects both in a single loop, into separate strings, and puts the threads in the continuation
 * items and the entities in the framework updates. The two functions must therefore get the same
 * index and spell the keys alike. All varying values come from that index, so equal counts give
 * equal bytes.
 */
#pragma once

// A generated comments page as the service sends it today: threads that carry a comment view
// model, whose texts, author and counts lie in the entity payloads of the framework updates,
// with the commands, tracking and accessibility blocks that surround them.

#include <fmt/format.h>

#include <string>

namespace skelda_bench {

// The thread carries no comment text or author, only the keys under which comment_mutations files
// them: for index 9 the commentKey ends in "-comment-9", as does the matching entityKey. The
// sharedKey has no entity among those mutations.
inline std::string comment_thread(int i)
{
    // The second argument is the reply count, from 1 to 7, by the same formula as replyCount in
    // the mutations: index 9 gives 9 % 7 + 1 = 3 in both. Braces are doubled for fmt, and {0:08}
    // turns index 9 into the comment id Ugx00000009.
    return fmt::format(
        R"({{"commentThreadRenderer":{{"replies":{{"commentRepliesRenderer":{{"contents":[{{"continuationItemRenderer":{{"trigger":"CONTINUATION_TRIGGER_ON_ITEM_SHOWN","continuationEndpoint":{{"clickTrackingParams":"CIICEMl1IhMIqLzXxoOMigMVd1RBAh2xKi8N","commandMetadata":{{"webCommandMetadata":{{"sendPost":true,"apiUrl":"/youtubei/v1/next"}}}},"continuationCommand":{{"token":"Eg0SC3ZpZDAwMDAwMDAxGAYygwEaUBIaVWd4Y29tbWVudHt9X3JlcGx5X3Rva2VuX3swfSICCAAqGFVDY2hhbm5lbDAwMDAwMDAwMDAwMDAwMgt2aWQwMDAwMDAwMUAASAqCAQIIAUIvY29tbWVudC1yZXBsaWVzLWl0ZW0tVWd4{0:08}","request":"CONTINUATION_REQUEST_TYPE_WATCH_NEXT"}}}}}}}}],"trackingParams":"CIICEMl1IhMIqLzXxoOMigMVd1RBAh2xKi8N","viewReplies":{{"buttonRenderer":{{"text":{{"runs":[{{"text":"{1} replies"}}]}},"icon":{{"iconType":"EXPAND_MORE"}},"trackingParams":"CIUCEJ8mIhMIqLzXxoOMigMVd1RBAh2xKi8N","iconPosition":"BUTTON_ICON_POSITION_TYPE_LEFT_OF_TEXT"}}}},"hideReplies":{{"buttonRenderer":{{"text":{{"runs":[{{"text":"{1} replies"}}]}},"icon":{{"iconType":"EXPAND_LESS"}},"trackingParams":"CIQCEKgmIhMIqLzXxoOMigMVd1RBAh2xKi8N","iconPosition":"BUTTON_ICON_POSITION_TYPE_LEFT_OF_TEXT"}}}},"targetId":"comment-replies-item-Ugx{0:08}"}}}},"trackingParams":"CIECEMJ1GAYiEwiovNfGg4yKAxV3VEECHbEqLw0=","renderingPriority":"RENDERING_PRIORITY_UNKNOWN","isModeratedEliteEnabled":true,"replyDialogPlaceholderEndpoint":{{"clickTrackingParams":"CIECEMJ1GAYiEwiovNfGg4yKAxV3VEECHbEqLw0=","commandMetadata":{{"webCommandMetadata":{{"ignoreNavigation":true}}}},"showReplyDialogEndpoint":{{"replyPlaceholderText":"Add a reply..."}}}},"commentViewModel":{{"commentViewModel":{{"commentKey":"EgtVZ3h7MDA6MDh9IAEoAQ%3D%3D-comment-{0}","sharedKey":"EgtVZ3h7MDA6MDh9IAEoAQ%3D%3D-shared-{0}","toolbarStateKey":"EgtVZ3h7MDA6MDh9IAEoAQ%3D%3D-toolbar-{0}","toolbarSurfaceKey":"EgtVZ3h7MDA6MDh9IAEoAQ%3D%3D-tsurface-{0}","commentId":"Ugx{0:08}","commentSurfaceKey":"EgtVZ3h7MDA6MDh9IAEoAQ%3D%3D-surface-{0}","rendererContext":{{"loggingContext":{{"loggingDirectives":{{"trackingParams":"CIMCEPBbIhMIqLzXxoOMigMVd1RBAh2xKi8N","visibility":{{"types":"12"}},"enableDisplayloggerExperiment":true}}}}}}}}}}}}}})", i, i % 7 + 1);
}

// Gives four entities for one comment, in the order comment, toolbar, surface and toolbar surface.
// They come back as one string with commas between them but none at the end, so the caller only
// has to separate one comment's group from the next.
inline std::string comment_mutations(int i)
{
    return fmt::format(
        R"({{"entityKey":"EgtVZ3h7MDA6MDh9IAEoAQ%3D%3D-comment-{0}","type":"ENTITY_MUTATION_TYPE_REPLACE","payload":{{"commentEntityPayload":{{"key":"EgtVZ3h7MDA6MDh9IAEoAQ%3D%3D-comment-{0}","properties":{{"commentId":"Ugx{0:08}","content":{{"content":"Comment number {0}: this explanation finally made ownership click for me \ud83e\udd80 thanks!","styleRuns":[{{"startIndex":0,"length":14,"weightLabel":"FONT_WEIGHT_MEDIUM"}}]}},"publishedTime":"{1} days ago","replyLevel":0,"authorButtonA11y":"@viewer{2}","toolbarStateKey":"EgtVZ3h7MDA6MDh9IAEoAQ%3D%3D-toolbar-{0}","translateButtonEntityKey":"EgtVZ3h7MDA6MDh9IAEoAQ%3D%3D-translate-{0}"}},"author":{{"channelId":"UCviewer{2:014}","displayName":"@viewer{2}","avatarThumbnailUrl":"https://yt3.example.test/ytc/viewer{2}=s88-c-k-c0x00ffffff-no-rj","isVerified":false,"isCurrentUser":false,"isCreator":false,"channelCommand":{{"innertubeCommand":{{"clickTrackingParams":"CIACEPBbIhMIqLzXxoOMigMVd1RBAh2xKi8N","commandMetadata":{{"webCommandMetadata":{{"url":"/@viewer{2}","webPageType":"WEB_PAGE_TYPE_CHANNEL","rootVe":3611,"apiUrl":"/youtubei/v1/browse"}}}},"browseEndpoint":{{"browseId":"UCviewer{2:014}","canonicalBaseUrl":"/@viewer{2}"}}}}}},"isArtist":false}},"toolbar":{{"likeCountNotliked":"{3}","likeCountLiked":"{4}","replyCount":"{5}","creatorThumbnailUrl":"https://yt3.example.test/creator=s88-c-k-c0x00ffffff-no-rj","likeInactiveTooltip":"Like","likeActiveTooltip":"Unlike","dislikeInactiveTooltip":"Dislike","dislikeActiveTooltip":"Remove dislike","heartActiveTooltip":"\u2764 by Channel","replyCountA11y":"{5} replies","likeCountA11y":"{3} likes"}},"avatar":{{"image":{{"sources":[{{"url":"https://yt3.example.test/ytc/viewer{2}=s88-c-k-c0x00ffffff-no-rj","width":88,"height":88}}]}},"avatarImageSize":"AVATAR_SIZE_M","endpoint":{{"innertubeCommand":{{"browseEndpoint":{{"browseId":"UCviewer{2:014}","canonicalBaseUrl":"/@viewer{2}"}}}}}},"accessibilityText":"@viewer{2}"}}}}}}}},)"
        R"({{"entityKey":"EgtVZ3h7MDA6MDh9IAEoAQ%3D%3D-toolbar-{0}","type":"ENTITY_MUTATION_TYPE_REPLACE","payload":{{"engagementToolbarStateEntityPayload":{{"key":"EgtVZ3h7MDA6MDh9IAEoAQ%3D%3D-toolbar-{0}","heartState":"{6}","likeState":"TOOLBAR_LIKE_STATE_INDIFFERENT"}}}}}},)"
        R"({{"entityKey":"EgtVZ3h7MDA6MDh9IAEoAQ%3D%3D-surface-{0}","type":"ENTITY_MUTATION_TYPE_REPLACE","payload":{{"commentSurfaceEntityPayload":{{"key":"EgtVZ3h7MDA6MDh9IAEoAQ%3D%3D-surface-{0}","publishedTimeCommand":{{"innertubeCommand":{{"clickTrackingParams":"CIACEPBbIhMI","commandMetadata":{{"webCommandMetadata":{{"url":"/watch?v=vid00000001&lc=Ugx{0:08}","webPageType":"WEB_PAGE_TYPE_WATCH","rootVe":3832}}}},"watchEndpoint":{{"videoId":"vid00000001","params":"OAHKAQ1VZ3h7MDA6MDh9"}}}}}},"authorCommentDisplayProps":{{"authorBadgeSize":"AUTHOR_BADGE_SIZE_SMALL"}},"pdgCommentChip":null}}}}}},)"
        R"({{"entityKey":"EgtVZ3h7MDA6MDh9IAEoAQ%3D%3D-tsurface-{0}","type":"ENTITY_MUTATION_TYPE_REPLACE","payload":{{"engagementToolbarSurfaceEntityPayload":{{"key":"EgtVZ3h7MDA6MDh9IAEoAQ%3D%3D-tsurface-{0}","likeCommand":{{"innertubeCommand":{{"clickTrackingParams":"CH8Qv4IIIhMI","commandMetadata":{{"webCommandMetadata":{{"ignoreNavigation":true}}}},"signInEndpoint":{{"nextEndpoint":{{"clickTrackingParams":"CH8Qv4IIIhMI","commandMetadata":{{"webCommandMetadata":{{"url":"/watch?v=vid00000001","webPageType":"WEB_PAGE_TYPE_WATCH","rootVe":3832}}}},"watchEndpoint":{{"videoId":"vid00000001"}}}}}}}}}},"dislikeCommand":{{"innertubeCommand":{{"clickTrackingParams":"CH4Qv4IIIhMI","commandMetadata":{{"webCommandMetadata":{{"ignoreNavigation":true}}}},"signInEndpoint":{{"nextEndpoint":{{"watchEndpoint":{{"videoId":"vid00000001"}}}}}}}}}},"replyCommand":{{"innertubeCommand":{{"clickTrackingParams":"CH0Qv4IIIhMI","commandMetadata":{{"webCommandMetadata":{{"ignoreNavigation":true}}}},"signInEndpoint":{{"nextEndpoint":{{"watchEndpoint":{{"videoId":"vid00000001"}}}}}}}}}},"prepareAccountCommand":{{"signInEndpoint":{{"hack":true}}}}}}}}}})",
        i, i % 30 + 1, i % 211, i * 3 % 1000, i * 3 % 1000 + 1, i % 7 + 1,
        i % 13 == 0 ? "TOOLBAR_HEART_STATE_HEARTED" : "TOOLBAR_HEART_STATE_UNHEARTED");
}

// `threads` comment threads after the count header, the next page's continuation at the end.
inline std::string generated_comments(int threads)
{
    // The count header is the first element of the list, so a reader cannot assume that each
    // element is a thread. Its total is fixed text and does not follow the number of threads.
    std::string items =
        R"({"commentsHeaderRenderer":{"countText":{"runs":[{"text":"21,051"},{"text":" Comments"}]},"commentsCount":{"simpleText":"21K"},"showSeparator":true,"trackingParams":"CHcQ","unicodeEmojisUrl":"https://www.example.test/s/desktop/emoji.json","loggingDirectives":{"trackingParams":"CHcQ","visibility":{"types":"12"}}}})";
    std::string mutations;
    for (int i = 0; i < threads; ++i) {
        // No test is needed here because the header always comes before the first thread. The
        // mutations start out empty, so their comma is skipped for index 0.
        items += ',';
        items += comment_thread(i);
        if (i != 0) mutations += ',';
        mutations += comment_mutations(i);
    }
    // With zero threads the list still holds the header and this entry, and the mutations array is
    // empty, so the JSON stays valid. With 20 threads there are 22 list elements and 80 mutations.
    items +=
        R"(,{"continuationItemRenderer":{"trigger":"CONTINUATION_TRIGGER_ON_ITEM_SHOWN","continuationEndpoint":{"clickTrackingParams":"CHYQ","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/next"}},"continuationCommand":{"token":"Eg0SC3ZpZDAwMDAwMDAxGAYyJSIRIgt2aWQwMDAwMDAwMTAAeAJCEGNvbW1lbnRzLXNlY3Rpb24%3D","request":"CONTINUATION_REQUEST_TYPE_WATCH_NEXT"}}}})";
    // The threads come before the framework updates, so a reader going forward meets each key
    // before the entity it names. The benchmark's check rejects a decoded page without framework
    // updates, so that block has to stay.
    return R"({"responseContext":{"visitorData":"CgtDb21tZW50cw%3D%3D","serviceTrackingParams":[{"service":"CSI","params":[{"key":"c","value":"WEB"}]}]},"trackingParams":"CAAQg2ciEwi","onResponseReceivedEndpoints":[{"clickTrackingParams":"CAAQg2ciEwi","reloadContinuationItemsCommand":{"targetId":"comments-section","continuationItems":[)" +
           items +
           R"(],"slot":"RELOAD_CONTINUATION_SLOT_BODY"}}],"frameworkUpdates":{"entityBatchUpdate":{"mutations":[)" +
           mutations + R"(],"timestamp":{"seconds":"1734220000","nanos":123}}}})";
}

} // namespace skelda_bench
