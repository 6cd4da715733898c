/*
 * Assembles a complete search reply as one JSON string, from the item index upwards. The top-level
 * builder walks the indexes, groups them in sections of 20 and asks a dispatcher for each item;
 * the index modulo 20 picks the kind, and the builder for that kind fills a template from the
 * facts and seeds derived from the index. The finished sections then go into an outer template
 * with the chips, the continuation entry, the top bar and the response context. Item seeds are the
 * index times 1000 plus small offsets, which keeps the seeds of neighbouring items apart, and
 * nothing is stored between calls.
 */
#pragma once

// A search reply as the web client receives it: per page of 20, a channel, a playlist lockup, a
// Shorts shelf and 17 videos, each with every block the service sends around the read fields,
// under the page's header chips, refinements, top bar and response context.

#include "served_replies/blocks.hpp"
#include "served_replies/page_frame.hpp"

#include <string>

namespace served_replies {

// Channel, playlist and video builders all get their facts here, so an index stands for the same
// arguments whichever kind of item it becomes. A reader's expected values can be worked out from
// the index in the same way.
inline VideoFacts search_video_facts(int i)
{
    // The remainders keep the arguments in range for any index from 0 up: 0 to 96 for the second,
    // 1 to 60 for the fourth and sixth, 0 to 59 for the fifth. The LL suffix makes the product
    // 64-bit, so a large index does not overflow int. Index 3 gives (3, 3, 24757, 4, 3, 4), and
    // index 100 gives 3 again as its second argument.
    return video_facts(i, i % 97, 1000LL + i * 7919LL, i % 60 + 1, i % 60, i % 60 + 1);
}

// The key moments a search result shows under its snippet (one result in ten has them).
inline std::string key_moments(const VideoFacts& v, std::uint64_t seed)
{
    // Collects the cards as bare objects joined by commas; the outer template below supplies the
    // brackets.
    std::string cards;
    // The collapsed title in the outer template spells out these four titles again, and its labels
    // say "4 chapters". A change here has to be made there and in the loop bound as well, or the
    // header and the cards disagree.
    static constexpr const char* titles[] = {"Intro", "Setting up the project", "Ownership", "Borrowing rules"};
    for (int m = 0; m < 4; ++m) {
        if (m != 0) cards += ',';
        // Moments are two minutes apart, and the same start is written in several units that must
        // agree. For m = 3 the time reads "6:00", the spoken label says 6 minutes,
        // startTimeSeconds is 360, the link carries t=360s and the thumbnail name uses 360000
        // milliseconds. The seed offsets start at 80, 100 and 110 and grow with m, so the four
        // cards use different seeds without running into one another's groups.
        cards += fill(
            R"({"macroMarkersListItemRenderer":{"title":{"simpleText":"$title"},"timeDescription":{"simpleText":"$time"},"thumbnail":{"thumbnails":[{"url":"https://i.example.test/vi/$id/hqdefault_$ms.jpg?sqp=-oaymwEmCKgBEF5IWvKriqkDGQgBFQAAiEIYAdgBAeIBCggYEAIYBjgBQAE=&rs=AOn4CL$rs","width":168,"height":94}]},"onTap":{"clickTrackingParams":"$tp","commandMetadata":{"webCommandMetadata":{"url":"/watch?v=$id&t=$t","webPageType":"WEB_PAGE_TYPE_WATCH","rootVe":3832}},"watchEndpoint":{"videoId":"$id","startTimeSeconds":$seconds}},"trackingParams":"$tp","shareButton":{"buttonRenderer":{"style":"STYLE_DEFAULT","size":"SIZE_DEFAULT","isDisabled":false,"icon":{"iconType":"SHARE"},"trackingParams":"$tp","accessibilityData":{"accessibilityData":{"label":"Share"}}}},"repeatButton":{"toggleButtonRenderer":{"style":{"styleType":"STYLE_DEFAULT"},"isToggled":false,"isDisabled":false,"defaultIcon":{"iconType":"REPEAT"},"trackingParams":"$tp","toggledStyle":{"styleType":"STYLE_DEFAULT_ACTIVE"},"defaultTooltip":"Repeat","toggledTooltip":"Repeat"}},"macroMarkerRepeatStateEntityKey":"$key","endRepeatCommand":{"clickTrackingParams":"$tp","commandExecutorCommand":{"commands":[{"clickTrackingParams":"$tp","repeatChapterCommand":{"repeat":"REPEAT_CHAPTER_TYPE_DISABLE_REPEAT"}}]}},"lightColorPalette":{"section2Color":2105376,"section4Color":2105376},"darkColorPalette":{"section2Color":15132390,"section4Color":15132390},"timeDescriptionA11yLabel":"$minute minutes, 0 seconds"}})",
            {{"title", titles[m]}, {"time", fmt::format("{}:00", m * 2)}, {"minute", std::to_string(m * 2)},
             {"ms", std::to_string(m * 120000)}, {"id", v.id}, {"rs", token(seed + 80 + m, 26, true)},
             {"seconds", std::to_string(m * 120)}, {"t", std::to_string(m * 120) + "s"},
             {"tp", tracking(seed + 100 + m)}, {"key", "Egt" + token(seed + 110 + m, 24) + "IAEoAQ%3D%3D"}});
    }
    // The offsets 120 and 121 lie past those of the cards, the last of which is 113. One tracking
    // value serves the card list and all four of its buttons.
    return fill(
        R"({"expandableMetadataRenderer":{"header":{"collapsedTitle":{"runs":[{"text":"Intro | Setting up the project | Ownership | Borrowing rules"}]},"collapsedThumbnail":{"thumbnails":[{"url":"https://i.example.test/vi/$id/hqdefault_0.jpg","width":168,"height":94}]},"collapsedLabel":{"runs":[{"text":"4 chapters"}]},"expandedTitle":{"runs":[{"text":"4 chapters in this video"}]}},"expandedContent":{"horizontalCardListRenderer":{"cards":[$cards],"trackingParams":"$tp","style":{"type":"HORIZONTAL_CARD_LIST_STYLE_TYPE_ENGAGEMENT_PANEL_SECTION"},"previousButton":{"buttonRenderer":{"style":"STYLE_DEFAULT","size":"SIZE_DEFAULT","isDisabled":false,"icon":{"iconType":"CHEVRON_LEFT"},"trackingParams":"$tp"}},"nextButton":{"buttonRenderer":{"style":"STYLE_DEFAULT","size":"SIZE_DEFAULT","isDisabled":false,"icon":{"iconType":"CHEVRON_RIGHT"},"trackingParams":"$tp"}}}},"expandButton":{"buttonRenderer":{"style":"STYLE_DEFAULT","size":"SIZE_DEFAULT","isDisabled":false,"icon":{"iconType":"EXPAND_MORE"},"trackingParams":"$tp","accessibilityData":{"accessibilityData":{"label":"More"}}}},"collapseButton":{"buttonRenderer":{"style":"STYLE_DEFAULT","size":"SIZE_DEFAULT","isDisabled":false,"icon":{"iconType":"EXPAND_LESS"},"trackingParams":"$tp","accessibilityData":{"accessibilityData":{"label":"Less"}}}},"trackingParams":"$tp","colorData":{"lightColorPalette":{"section1Color":4294967295,"section2Color":4278190080},"darkColorPalette":{"section1Color":4280361249,"section2Color":4294967295}},"useCustomColors":true,"loggingDirectives":$log}})",
        {{"id", v.id}, {"cards", cards}, {"tp", tracking(seed + 120)}, {"log", logging_directives(seed + 121)}});
}

// Builds a plain video result. Fragments needed in several places are made once and inserted as
// text, so the copies within one result are identical: the byline three times, and the channel's
// browse command inside each byline, on the channel thumbnail and on the avatar.
inline std::string search_video(int i)
{
    VideoFacts v = search_video_facts(i);
    // The cast comes before the multiplication, so the product is 64-bit; in int it would overflow
    // for indexes above 2147483. A step of 1000 leaves room for all offsets used in this header,
    // so video 12 draws from 12000 upwards and video 13 from 13000.
    std::uint64_t seed = static_cast<std::uint64_t>(i) * 1000;
    // Has to be ready before the byline, which embeds it as a nested object.
    std::string browse = browse_command(v, seed + 1);
    std::string byline = fill(R"({"runs":[{"text":"$channel","navigationEndpoint":$browse}]})",
                              {{"channel", v.channel}, {"browse", browse}});
    // The key moments block is optional, so its mark stands in the template with no comma after it
    // and the value brings its own: either the member followed by "," or nothing at all. Dropping
    // that comma breaks the JSON just for indexes ending in 2, such as 2, 12 and 22. Those indexes
    // are videos in the page layout, so a page of 20 has two results with moments. The inline
    // playback command passes extra members that begin with a comma, as they are appended to
    // members already there.
    return fill(
        R"({"videoRenderer":{"videoId":"$id","thumbnail":$thumbs,"title":{"runs":[{"text":"$title"}],"accessibility":{"accessibilityData":{"label":"$title by $channel $views $published $label"}}},"longBylineText":$byline,"publishedTimeText":{"simpleText":"$published"},"lengthText":{"accessibility":{"accessibilityData":{"label":"$label"}},"simpleText":"$length"},"viewCountText":{"simpleText":"$views"},"navigationEndpoint":$watch,"ownerBadges":[$badge],"ownerText":$byline,"shortBylineText":$byline,"trackingParams":"$tp1","showActionMenu":false,"shortViewCountText":{"accessibility":{"accessibilityData":{"label":"$short_views"}},"simpleText":"$short_views"},"menu":$menu,"channelThumbnailSupportedRenderers":{"channelThumbnailWithLinkRenderer":{"thumbnail":{"thumbnails":[{"url":"$avatar","width":68,"height":68}]},"navigationEndpoint":$browse,"accessibility":{"accessibilityData":{"label":"Go to channel"}}}},"thumbnailOverlays":$overlays,"richThumbnail":{"movingThumbnailRenderer":{"movingThumbnailDetails":{"thumbnails":[{"url":"https://i.example.test/an_webp/$id/mqdefault_6s.webp?du=3000&sqp=CKCj-LoG&rs=AOn4CL$rs","width":320,"height":180}],"logAsMovingThumbnail":true},"enableHoveredLogging":true,"enableOverlay":true}},"detailedMetadataSnippets":[{"snippetText":{"runs":[{"text":"Snippet for "},{"text":"video $i","bold":true},{"text":": what the description says about it, cut where the service cuts it ..."}]},"snippetHoverText":{"runs":[{"text":"From the video description"}]},"maxOneLine":false}],"inlinePlaybackEndpoint":$inline,"searchVideoResultEntityKey":"$entity",$moments"avatar":{"decoratedAvatarViewModel":{"avatar":{"avatarViewModel":{"image":{"sources":[{"url":"$avatar","width":68,"height":68}]},"avatarImageSize":"AVATAR_SIZE_M"}},"a11yLabel":"Go to channel","rendererContext":{"commandContext":{"onTap":{"innertubeCommand":$browse}}}}}}})",
        {{"id", v.id}, {"i", std::to_string(i)}, {"title", v.title}, {"channel", v.channel}, {"views", v.views},
         {"short_views", v.short_views}, {"published", v.published}, {"label", v.length_label}, {"length", v.length},
         {"thumbs", video_thumbnails(v.id, "hq720.jpg", 360, 202, 720, 404, seed)}, {"byline", byline},
         {"browse", browse}, {"watch", watch_command(v.id, seed + 2)}, {"badge", verified_badge(seed)},
         {"tp1", item_tracking(seed + 3)}, {"menu", video_menu(v.id, seed)}, {"avatar", avatar_url(v, 68)},
         {"overlays", thumbnail_overlays(v, seed)}, {"rs", token(seed + 4, 26, true)},
         {"inline", watch_command(v.id, seed + 5, R"(,"playerExtraUrlParams":[{"key":"inline","value":"1"}])")},
         {"entity", "EgZzZWFyY2gg" + token(seed + 6, 32) + "%3D%3D"},
         {"moments", i % 10 == 2 ? R"("expandableMetadata":)" + key_moments(v, seed) + "," : std::string()}});
}

// Builds the channel result from the same facts a video at this index would use. The subscriber
// figure is fixed text and does not follow the index.
inline std::string search_channel(int i)
{
    VideoFacts v = search_video_facts(i);
    std::uint64_t seed = static_cast<std::uint64_t>(i) * 1000;
    std::string browse = browse_command(v, seed + 1);
    // The field names do not tell what the text holds: the subscriber figure sits under
    // videoCountText, and the handle with its @ sits under subscriberCountText. The browse command
    // is used four times, three times directly and once handed to the sign-in command behind the
    // subscribe button.
    return fill(
        R"({"channelRenderer":{"channelId":"$channel_id","title":{"simpleText":"$channel"},"navigationEndpoint":$browse,"thumbnail":{"thumbnails":[{"url":"//yt3.example.test/ytc/AIdro_$handle=s88-c-k-c0x00ffffff-no-rj-mo","width":88,"height":88},{"url":"//yt3.example.test/ytc/AIdro_$handle=s176-c-k-c0x00ffffff-no-rj-mo","width":176,"height":176}]},"descriptionSnippet":{"runs":[{"text":"About $channel: talks on systems programming, one topic at a time, with notes and code for every episode."}]},"shortBylineText":{"runs":[{"text":"$channel","navigationEndpoint":$browse}]},"videoCountText":{"accessibility":{"accessibilityData":{"label":"98.7 thousand subscribers"}},"simpleText":"98.7K subscribers"},"subscriptionButton":{"subscribed":false},"ownerBadges":[$badge],"subscriberCountText":{"simpleText":"@$handle"},"subscribeButton":{"buttonRenderer":{"style":"STYLE_DESTRUCTIVE","size":"SIZE_DEFAULT","isDisabled":false,"text":{"runs":[{"text":"Subscribe"}]},"navigationEndpoint":$sign_in,"trackingParams":"$tp1"}},"trackingParams":"$tp2","longBylineText":{"runs":[{"text":"$channel","navigationEndpoint":$browse}]}}})",
        {{"channel_id", v.channel_id}, {"channel", v.channel}, {"handle", v.handle}, {"browse", browse},
         {"badge", verified_badge(seed)}, {"sign_in", sign_in_command(browse, seed + 2)},
         {"tp1", tracking(seed + 3)}, {"tp2", tracking(seed + 4)}});
}

// A sheet of list items, as lockups' and shorts' menus open it.
// `shorts`: the two entries of a short's sheet (share, report) instead of a tile's three.
inline std::string menu_sheet(std::string_view id, std::uint64_t seed, bool shorts = false)
{
    std::string items;
    // Each row is a label and an icon name. The icon name also decides the command below, so
    // replacing "SHARE" would turn that entry into a sign-in entry.
    static constexpr const char* tile[][2] = {{"Add to queue", "ADD_TO_QUEUE_TAIL"}, {"Save to playlist", "PLAYLIST_ADD"},
                                              {"Share", "SHARE"}};
    static constexpr const char* short_entries[][2] = {{"Share", "SHARE"}, {"Report", "FLAG"}};
    // Must match the row counts of the two tables, since the loop indexes them without a further
    // check.
    int count = shorts ? 2 : 3;
    for (int e = 0; e < count; ++e) {
        const char* const* entry = shorts ? short_entries[e] : tile[e];
        // Compares the characters through string_view; comparing the two pointers would depend on
        // whether equal literals share storage.
        bool share = std::string_view(entry[1]) == "SHARE";
        if (e != 0) items += ',';
        // The share entry opens the share panel directly, while the others wrap a watch endpoint
        // for the video in a sign-in command. A tile's sheet thus has sign-in entries at seed +
        // 160 and seed + 161 and its share entry at seed + 140; a short's sheet has share first
        // and its report entry at seed + 161. The conditional builds just the command that is
        // chosen.
        items += fill(
            R"({"listItemViewModel":{"title":{"content":"$title"},"leadingImage":{"sources":[{"clientResource":{"imageName":"$icon"}}]},"rendererContext":{"loggingContext":{"loggingDirectives":$log},"commandContext":{"onTap":{"innertubeCommand":$command}}}}})",
            {{"title", entry[0]}, {"icon", entry[1]}, {"log", logging_directives(seed + 130 + e)},
             {"command", share ? fill(R"({"clickTrackingParams":"$tp","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/share/get_share_panel"}},"shareEntityServiceEndpoint":{"serializedShareEntity":"Cgt$id","commands":[{"clickTrackingParams":"$tp","openPopupAction":{"popup":{"unifiedSharePanelRenderer":{"trackingParams":"$tp","showLoadingSpinner":true}},"popupType":"DIALOG","beReused":true}}]}})",
                                       {{"tp", tracking(seed + 140)}, {"id", id}})
                                : sign_in_command(fill(R"({"watchEndpoint":{"videoId":"$id"}})", {{"id", id}}), seed + 160 + e)}});
    }
    // Wraps the entries in the command that shows them, so the result is a command object which
    // callers set as the value of an innertubeCommand.
    return fill(
        R"({"clickTrackingParams":"$tp","showSheetCommand":{"panelLoadingStrategy":{"inlineContent":{"sheetViewModel":{"content":{"listViewModel":{"listItems":[$items]}}}}}}})",
        {{"tp", tracking(seed + 170)}, {"items", items}});
}

// Builds a playlist tile whose picture, channel and menu come from the facts of the video at this
// index. Tapping the tile starts that video within the playlist, and a separate text link opens
// the playlist page.
inline std::string search_playlist_lockup(int i)
{
    VideoFacts v = search_video_facts(i);
    std::uint64_t seed = static_cast<std::uint64_t>(i) * 1000;
    // Zero padding to 29 digits after the five-letter prefix gives 34 characters for any index
    // that is not negative. Index 6 becomes PLmix, 28 zeros and a 6. The browse endpoint puts "VL"
    // in front of the same id.
    std::string playlist = fmt::format("PLmix{:029}", i);
    return fill(
        R"({"lockupViewModel":{"contentImage":{"collectionThumbnailViewModel":{"primaryThumbnail":{"thumbnailViewModel":{"image":{"sources":[{"url":"https://i.example.test/vi/$id/hqdefault.jpg?sqp=-oaymwEWCKgBEF5IWvKriqkDCQgBFQAAiEIYAQ==&rs=AOn4CL$rs","width":480,"height":270}]},"overlays":[{"thumbnailOverlayBadgeViewModel":{"thumbnailBadges":[{"thumbnailBadgeViewModel":{"icon":{"sources":[{"clientResource":{"imageName":"PLAYLISTS"}}]},"text":"$count videos","badgeStyle":"THUMBNAIL_OVERLAY_BADGE_STYLE_DEFAULT","backgroundColor":{"lightTheme":2368548,"darkTheme":2368548}}}],"position":"THUMBNAIL_OVERLAY_BADGE_POSITION_BOTTOM_END"}},{"thumbnailHoverOverlayViewModel":{"icon":{"sources":[{"clientResource":{"imageName":"PLAY_ALL"}}]},"text":{"content":"Play all","styleRuns":[{"startIndex":0,"length":8}]},"style":"THUMBNAIL_HOVER_OVERLAY_STYLE_COVER"}}]}},"stackColor":{"lightTheme":13882323,"darkTheme":3947580}}},"metadata":{"lockupMetadataViewModel":{"title":{"content":"Mix $i"},"metadata":{"contentMetadataViewModel":{"metadataRows":[{"metadataParts":[{"text":{"content":"$channel \u2022 Playlist","commandRuns":[{"startIndex":0,"length":$name_length,"onTap":{"innertubeCommand":$browse}}],"styleRuns":[{"startIndex":0,"length":$name_length,"weightLabel":"FONT_WEIGHT_MEDIUM"}]}}]},{"metadataParts":[{"text":{"content":"View full playlist","commandRuns":[{"startIndex":0,"length":18,"onTap":{"innertubeCommand":{"clickTrackingParams":"$tp1","commandMetadata":{"webCommandMetadata":{"url":"/playlist?list=$playlist","webPageType":"WEB_PAGE_TYPE_PLAYLIST","rootVe":5754,"apiUrl":"/youtubei/v1/browse"}},"browseEndpoint":{"browseId":"VL$playlist"}}}}]}}]}],"delimiter":" \u2022 "}},"menuButton":{"buttonViewModel":{"iconName":"MORE_VERT","onTap":{"innertubeCommand":$sheet},"accessibilityText":"More actions","style":"BUTTON_VIEW_MODEL_STYLE_MONO","trackingParams":"$tp2","type":"BUTTON_VIEW_MODEL_TYPE_TEXT","buttonSize":"BUTTON_VIEW_MODEL_SIZE_DEFAULT","state":"BUTTON_VIEW_MODEL_STATE_ACTIVE"}}}},"contentId":"$playlist","contentType":"LOCKUP_CONTENT_TYPE_PLAYLIST","rendererContext":{"loggingContext":{"loggingDirectives":$log},"accessibilityContext":{"label":"Mix $i, $count videos"},"commandContext":{"onTap":{"innertubeCommand":$watch}}}}})",
        {{"id", v.id}, {"i", std::to_string(i)}, {"count", std::to_string(i % 50 + 2)}, {"channel", v.channel},
         {"name_length", std::to_string(v.channel.size())}, {"rs", token(seed + 7, 26, true)},
         {"browse", browse_command(v, seed + 1)}, {"playlist", playlist}, {"tp1", tracking(seed + 2)},
         {"tp2", tracking(seed + 3)}, {"sheet", menu_sheet(v.id, seed)},
         {"log", logging_directives(seed + 4, R"(,"clientVeSpec":{"uiType":72142,"veCounter":13})")},
         {"watch", watch_command(v.id, seed + 5, R"(,"playlistId":")" + playlist + R"(","index":0)")}});
}

// Builds one short. `i` is its number across the whole reply and decides its id, text, views and
// seeds, while `index` is its place within its shelf and is written to indexInCollection alone.
inline std::string shorts_lockup(int i, int index)
{
    // Six padded digits after "short" make an 11-character id, as long as a normal video id;
    // numbers from 1000000 up would make it longer.
    std::string id = fmt::format("short{:06}", i);
    // Shorts are numbered separately from search items, so short 80 and item 80 both exist. The
    // extra 500 puts the short's offsets at 80501 and up, clear of those the item adds to 80000.
    std::uint64_t seed = static_cast<std::uint64_t>(i) * 1000 + 500;
    // The view count grows with the number in 64-bit arithmetic: short 80 has 1000 + 80 * 4391 =
    // 352280, which short_count then turns into the text shown. The same id goes into the links,
    // the thumbnails, the inline player command and the menu, so all of them point to one short.
    return fill(
        R"({"shortsLockupViewModel":{"entityId":"shorts-shelf-item-$id","accessibilityText":"Short number $i, $views views - play Short","thumbnail":{"sources":[{"url":"https://i.example.test/vi/$id/frame0.jpg","width":1080,"height":1920}]},"onTap":{"innertubeCommand":{"clickTrackingParams":"$tp1","commandMetadata":{"webCommandMetadata":{"url":"/shorts/$id","webPageType":"WEB_PAGE_TYPE_SHORTS","rootVe":37414}},"reelWatchEndpoint":{"videoId":"$id","playerParams":"$pp","thumbnail":{"thumbnails":[{"url":"https://i.example.test/vi/$id/frame0.jpg","width":1080,"height":1920}],"isOriginalAspectRatio":true},"overlay":{"reelPlayerOverlayRenderer":{"style":"REEL_PLAYER_OVERLAY_STYLE_SHORTS","trackingParams":"$tp2","reelPlayerNavigationModel":"REEL_PLAYER_NAVIGATION_MODEL_UNSPECIFIED"}},"params":"CBQwAg%3D%3D","sequenceProvider":"REEL_WATCH_SEQUENCE_PROVIDER_RPC","sequenceParams":"$seq","loggingContext":{"vssLoggingContext":{"serializedContextData":"$ctx"},"qoeLoggingContext":{"serializedContextData":"$ctx"}},"ustreamerConfig":"$ustreamer"}}},"inlinePlayerData":{"onVisible":{"innertubeCommand":$inline}},"menuOnTap":{"innertubeCommand":$sheet},"indexInCollection":$index,"menuOnTapA11yLabel":"More actions","overlayMetadata":{"primaryText":{"content":"Short number $i"},"secondaryText":{"content":"$views views"}},"loggingDirectives":$log}})",
        {{"id", id}, {"i", std::to_string(i)}, {"views", short_count(1000LL + i * 4391LL)}, {"index", std::to_string(index)},
         {"tp1", tracking(seed + 1)}, {"tp2", tracking(seed + 2)}, {"pp", "8AEB" + token(seed + 3, 40, true)},
         {"seq", "Cgt" + id + token(seed + 4, 60, true)}, {"ctx", "CgIIDA%3D%3D"},
         {"ustreamer", "CAwa" + token(seed + 5, 120, true)},
         {"inline", watch_command(id, seed + 6, R"(,"playerExtraUrlParams":[{"key":"inline","value":"1"}])")},
         {"sheet", menu_sheet(id, seed, true)}, {"log", logging_directives(seed + 7)}});
}

// The Shorts shelf of a search page, `count` shorts from `first` on.
inline std::string shorts_shelf(int first, int count)
{
    std::string items;
    for (int k = 0; k < count; ++k) {
        if (k != 0) items += ',';
        // The number across the reply advances from `first`, while the place in the shelf starts
        // again at 0. A shelf from 80 with eight shorts runs from (80, 0) to (87, 7).
        items += shorts_lockup(first + k, k);
    }
    // Taken from the first short's block of 1000, at an offset beyond those that short uses
    // itself, which begin at 500.
    std::uint64_t seed = static_cast<std::uint64_t>(first) * 1000 + 900;
    // A `count` of 0 leaves an empty contents array, which is still valid JSON. The header and
    // both buttons share one tracking value.
    return fill(
        R"({"gridShelfViewModel":{"contents":[$items],"header":{"sectionHeaderViewModel":{"headline":{"content":"Shorts"},"trackingParams":"$tp"}},"showMoreButton":{"buttonViewModel":{"title":"Show more","trailingImage":{"sources":[{"clientResource":{"imageName":"EXPAND_MORE"}}]},"style":"BUTTON_VIEW_MODEL_STYLE_MONO","trackingParams":"$tp","type":"BUTTON_VIEW_MODEL_TYPE_OUTLINE","buttonSize":"BUTTON_VIEW_MODEL_SIZE_DEFAULT","state":"BUTTON_VIEW_MODEL_STATE_ACTIVE"}},"showLessButton":{"buttonViewModel":{"title":"Show less","trailingImage":{"sources":[{"clientResource":{"imageName":"EXPAND_LESS"}}]},"style":"BUTTON_VIEW_MODEL_STYLE_MONO","trackingParams":"$tp","type":"BUTTON_VIEW_MODEL_TYPE_OUTLINE","buttonSize":"BUTTON_VIEW_MODEL_SIZE_DEFAULT","state":"BUTTON_VIEW_MODEL_STATE_ACTIVE"}},"minCollapsedItemCount":4,"enableVerticalExpansion":true,"contentAspectRatio":"GRID_SHELF_CONTENT_ASPECT_RATIO_TWO_BY_THREE","loggingDirectives":$log}})",
        {{"items", items}, {"tp", tracking(seed)}, {"log", logging_directives(seed + 1)}});
}

// The item at `i` of a search page: a channel first, a playlist lockup, a Shorts shelf of eight,
// videos for the rest.
inline std::string search_item(int i)
{
    // The pattern starts again every 20 indexes, the same length as a section, so each full
    // section holds one of each special item and 17 videos. Indexes 0 and 20 are channels, 6 and
    // 26 playlists, 10 and 30 shelves.
    switch (i % 20) {
    case 0: return search_channel(i);
    case 6: return search_playlist_lockup(i);
    // Multiplying by the shelf size keeps the ranges of shorts apart: index 10 takes 80 to 87 and
    // index 30 takes 240 to 247. Raising the count above 8 means raising the factor with it if
    // shelves at any two indexes are to stay apart.
    case 10: return shorts_shelf(i * 8, 8);
    default: return search_video(i);
    }
}

// Builds one filter chip of the header. `params` is put into the link and into the endpoint
// unchanged, so it must arrive already percent-encoded.
inline std::string search_chip(const char* text, const char* params, bool selected, std::uint64_t seed)
{
    // The flag is spelled out as true or false and set without quotes, which makes it a JSON
    // boolean. An empty `params` keeps the sp key in the link with nothing after it.
    return fill(
        R"({"chipCloudChipRenderer":{"style":{"styleType":"STYLE_DEFAULT"},"text":{"simpleText":"$text"},"navigationEndpoint":{"clickTrackingParams":"$tp","commandMetadata":{"webCommandMetadata":{"url":"/results?search_query=rust+tutorial&sp=$params","webPageType":"WEB_PAGE_TYPE_SEARCH","rootVe":4724}},"searchEndpoint":{"query":"rust tutorial","params":"$params"}},"trackingParams":"$tp","isSelected":$selected}})",
        {{"text", text}, {"params", params}, {"selected", selected ? "true" : "false"}, {"tp", tracking(seed)}});
}

// A search reply of `items` results in sections of 20, as served: the first page is `items` = 20.
inline std::string served_search(int items)
{
    // Needs `items` of at least 1, because the text that closes a section is appended after the
    // loop whatever happened inside it.
    std::string sections;
    for (int i = 0; i < items; ++i) {
        // Index 0 just opens a section; each later multiple of 20 closes the section before it and
        // opens the next. For 40 items the first section is closed at index 20 with tracking(20)
        // and the second after the loop with tracking(40). For 25 items the second section simply
        // holds five. The first item of a section gets no comma in front, as it follows the
        // opening bracket.
        if (i % 20 == 0) sections += i == 0 ? R"({"itemSectionRenderer":{"contents":[)" : R"(],"trackingParams":")" + tracking(i) + R"("}},{"itemSectionRenderer":{"contents":[)";
        else sections += ',';
        sections += search_item(i);
    }
    // Closes the last section, full or not, so it has to stay behind the loop and before the outer
    // template is filled.
    sections += R"(],"trackingParams":")" + tracking(items) + R"("}})";
    // Chips appear in the order they are joined here, each with its own seed from 1 to 7. The
    // first alone is marked as selected, which fits a reply to a query without a filter.
    std::string chips = search_chip("All", "", true, 1) + "," + search_chip("Shorts", "EgIQCQ%3D%3D", false, 2) + "," +
                        search_chip("Videos", "EgIQAQ%3D%3D", false, 3) + "," +
                        search_chip("Unwatched", "EgJAAQ%3D%3D", false, 4) + "," +
                        search_chip("Watched", "EgJIAQ%3D%3D", false, 5) + "," +
                        search_chip("Recently uploaded", "CAI%3D", false, 6) + "," +
                        search_chip("Live", "EgJAAQ%3D%3D", false, 7);
    // Apart from the sections, everything here is fixed, seeds included, so replies of different
    // sizes differ in their sections alone; the estimated result count and the query do not follow
    // `items`. The continuation entry comes after the sections in the same array and is present
    // for any size. The root element number given to the response context, 4724, is the one the
    // search links carry. The frame's own seeds are 901 to 910, and the top bar, given 911, draws
    // its tracking values from 972 to 985, so the two sets do not meet.
    return fill(
        R"({"responseContext":$context,"estimatedResults":"48213","contents":{"twoColumnSearchResultsRenderer":{"primaryContents":{"sectionListRenderer":{"contents":[$sections,{"continuationItemRenderer":{"trigger":"CONTINUATION_TRIGGER_ON_ITEM_SHOWN","continuationEndpoint":{"clickTrackingParams":"$tp1","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/search"}},"continuationCommand":{"token":"$token","request":"CONTINUATION_REQUEST_TYPE_SEARCH"}},"loggingDirectives":$log}}],"trackingParams":"$tp2","subMenu":{"searchSubMenuRenderer":{"trackingParams":"$tp3","button":{"toggleButtonRenderer":{"style":{"styleType":"STYLE_TEXT"},"isToggled":false,"isDisabled":false,"defaultIcon":{"iconType":"TUNE"},"defaultText":{"runs":[{"text":"Filters"}]},"accessibility":{"label":"Search filters"},"trackingParams":"$tp3","defaultTooltip":"Open search filters","toggledTooltip":"Close search filters","toggledStyle":{"styleType":"STYLE_DEFAULT_ACTIVE"},"accessibilityData":{"accessibilityData":{"label":"Search filters"}}}}}},"hideBottomSeparator":true,"targetId":"search-feed"}}}},"trackingParams":"$tp4","header":{"searchHeaderRenderer":{"chipBar":{"chipCloudRenderer":{"chips":[$chips],"trackingParams":"$tp5","nextButton":{"buttonRenderer":{"style":"STYLE_DEFAULT","size":"SIZE_DEFAULT","isDisabled":false,"icon":{"iconType":"CHEVRON_RIGHT"},"accessibility":{"label":"Next"},"trackingParams":"$tp5"}},"previousButton":{"buttonRenderer":{"style":"STYLE_DEFAULT","size":"SIZE_DEFAULT","isDisabled":false,"icon":{"iconType":"CHEVRON_LEFT"},"accessibility":{"label":"Previous"},"trackingParams":"$tp5"}},"loggingDirectives":$log}},"searchFilterButton":{"buttonRenderer":{"style":"STYLE_TEXT","size":"SIZE_DEFAULT","text":{"runs":[{"text":"Filters"}]},"icon":{"iconType":"TUNE"},"tooltip":"Search filters","trackingParams":"$tp6","accessibilityData":{"accessibilityData":{"label":"Search filters"}},"command":{"clickTrackingParams":"$tp6","openPopupAction":{"popup":{"searchFilterOptionsDialogRenderer":{"title":{"runs":[{"text":"Search filters"}]}}},"popupType":"DIALOG"}}}},"trackingParams":"$tp7"}},"topbar":$topbar,"refinements":["rust tutorial for beginners","rust programming","rust ownership","rust borrow checker","rust lifetimes","rust async","rust vs c++","rust web server","rust game development","learn rust"],"onResponseReceivedCommands":[{"clickTrackingParams":"$tp8","adsControlFlowOpportunityReceivedCommand":{"opportunityType":"OPPORTUNITY_TYPE_ORGANIC_BROWSE_RESPONSE_RECEIVED","isInitialLoad":true,"enablePacfLoggingWeb":false}}],"targetId":"search-page"})",
        {{"context", response_context("search", "", 4724, 7)}, {"sections", sections},
         {"tp1", tracking(901)}, {"token", "EpIDEgxydXN0IHR1dG9yaWFsGoED" + token(902, 360) + "%3D%3D"},
         {"log", logging_directives(903)}, {"tp2", tracking(904)}, {"tp3", tracking(905)}, {"tp4", tracking(906)},
         {"tp5", tracking(907)}, {"tp6", tracking(908)}, {"tp7", tracking(909)}, {"tp8", tracking(910)},
         {"chips", chips}, {"topbar", topbar(911)}});
}

} // namespace served_replies
