/*
 * Builds JSON text for decode benchmarks by formatting one string per item and setting the joined
 * items into fixed page text. Each page builder hands its item function to joined_items, appends a
 * continuation entry to the same list, then wraps that list in the surrounding page blocks. Item
 * values come from the index alone and no state is kept, so the same count gives the same bytes on
 * each run. The page builders must keep the form std::string(int), since the benchmark takes them
 * as template arguments of that type, and they need a count of at least one.
 */
#pragma once

// Generated browse replies as the service sends them today: a channel's video tab (a rich grid
// of uploads under a page-header view model) and a playlist page (playlist video renderers
// under the playlist header and sidebar), each item with its menus, overlays, tracking and
// accessibility blocks.

#include <fmt/format.h>

#include <string>

namespace skelda_bench {

// `count` generated items joined by commas, as a JSON list holds them.
template <class Item>
std::string joined_items(int count, Item item)
{
    // A count of zero or less skips the loop and gives an empty string, with no brackets in either
    // case; the caller supplies those.
    std::string items;
    for (int i = 0; i < count; ++i) {
        // The comma goes before each item but the first, so the text neither starts nor ends with
        // one: three items give a,b,c. Callers rely on this when they append an entry that brings
        // its own leading comma.
        if (i != 0) items += ',';
        items += item(i);
    }
    return items;
}

// The menu each list item carries; nothing of it is read.
inline std::string item_menu(int i)
{
    // In a format string a literal brace is written twice, so {{ comes out as { and only
    // single-brace fields such as {0:08} are replaced. That field pads the index with zeros to
    // eight digits: index 7 gives vid00000007 in the queue, create-playlist and download commands
    // alike. The callers pass the same index to their own id fields, so the menu names the video
    // it hangs on. The result is a bare object without a key, ready to follow "menu": in the item.
    return fmt::format(
        R"({{"menuRenderer":{{"items":[{{"menuServiceItemRenderer":{{"text":{{"runs":[{{"text":"Add to queue"}}]}},"icon":{{"iconType":"ADD_TO_QUEUE_TAIL"}},"serviceEndpoint":{{"clickTrackingParams":"CNMCEP6YBBgKIhMI","commandMetadata":{{"webCommandMetadata":{{"sendPost":true}}}},"signalServiceEndpoint":{{"signal":"CLIENT_SIGNAL","actions":[{{"clickTrackingParams":"CNMCEP6YBBgKIhMI","addToPlaylistCommand":{{"openMiniplayer":true,"videoId":"vid{0:08}","listType":"PLAYLIST_EDIT_LIST_TYPE_QUEUE","onCreateListCommand":{{"clickTrackingParams":"CNMCEP6YBBgKIhMI","commandMetadata":{{"webCommandMetadata":{{"sendPost":true,"apiUrl":"/youtubei/v1/playlist/create"}}}},"createPlaylistServiceEndpoint":{{"videoIds":["vid{0:08}"],"params":"CAQ%3D"}}}},"videoIds":["vid{0:08}"]}}}}]}}}},"trackingParams":"CNMCEP6YBBgKIhMI"}}}},{{"menuServiceItemDownloadRenderer":{{"serviceEndpoint":{{"clickTrackingParams":"CNICENGqBRgLIhMI","offlineVideoEndpoint":{{"videoId":"vid{0:08}","onAddCommand":{{"clickTrackingParams":"CNICENGqBRgLIhMI","getDownloadActionCommand":{{"videoId":"vid{0:08}","params":"CAIQAA%3D%3D"}}}}}}}},"trackingParams":"CNICENGqBRgLIhMI"}}}},{{"menuServiceItemRenderer":{{"text":{{"runs":[{{"text":"Share"}}]}},"icon":{{"iconType":"SHARE"}},"serviceEndpoint":{{"clickTrackingParams":"CM8CEJQ1GAwiEwi","commandMetadata":{{"webCommandMetadata":{{"sendPost":true,"apiUrl":"/youtubei/v1/share/get_share_panel"}}}},"shareEntityServiceEndpoint":{{"serializedShareEntity":"Cgt2aWR7MDowOH0%3D","commands":[{{"clickTrackingParams":"CM8CEJQ1GAwiEwi","openPopupAction":{{"popup":{{"unifiedSharePanelRenderer":{{"trackingParams":"CNACEI5iIhMI","showLoadingSpinner":true}}}},"popupType":"DIALOG","beReused":true}}}}]}}}},"trackingParams":"CM8CEJQ1GAwiEwi"}}}}],"trackingParams":"CM8CEJQ1GAwiEwi","accessibility":{{"accessibilityData":{{"label":"Action menu"}}}}}}}})", i);
}

// One grid entry of the channel page, a complete JSON object with no comma around it. The views,
// age and length are worked out from the index, so neighbouring entries differ in their digits
// while the rest of the text stays fixed.
inline std::string channel_upload(int i)
{
    // The arguments after the index are views, minutes, seconds and the menu; the minutes value
    // also serves as the age in days. Index 65 gives 65 * 37 = 2405 views, 65 % 60 + 1 = 6 and 65
    // % 60 = 5, hence "6 days ago" and "6:05", where {3:02} supplies the zero. Minutes run from 1
    // to 60 and seconds from 0 to 59, so no length is zero. The menu's own single braces do no
    // harm, because fmt does not scan inserted arguments for fields.
    return fmt::format(
        R"({{"richItemRenderer":{{"content":{{"videoRenderer":{{"videoId":"vid{0:08}","thumbnail":{{"thumbnails":[{{"url":"https://i.example.test/vi/vid{0:08}/hqdefault.jpg?sqp=-oaymwEbCKgBEF5IVfKriqkDDggBFQAAiEIYAXABwAEG","width":168,"height":94}},{{"url":"https://i.example.test/vi/vid{0:08}/hqdefault.jpg?sqp=-oaymwEcCNACELwBSFXyq4qpAw4IARUAAIhCGAFwAcABBg==","width":336,"height":188}}]}},"title":{{"runs":[{{"text":"Upload number {0}: a look at one more corner of the language"}}],"accessibility":{{"accessibilityData":{{"label":"Upload number {0} by Ferris Talks {1} views {2} days ago {2} minutes, {3} seconds"}}}}}},"descriptionSnippet":{{"runs":[{{"text":"In this one we look at upload {0} and what it teaches about lifetimes, traits and the borrow checker..."}}]}},"publishedTimeText":{{"simpleText":"{2} days ago"}},"lengthText":{{"accessibility":{{"accessibilityData":{{"label":"{2} minutes, {3} seconds"}}}},"simpleText":"{2}:{3:02}"}},"viewCountText":{{"simpleText":"{1} views"}},"navigationEndpoint":{{"clickTrackingParams":"CJYCEJQ1GAAiEwi","commandMetadata":{{"webCommandMetadata":{{"url":"/watch?v=vid{0:08}","webPageType":"WEB_PAGE_TYPE_WATCH","rootVe":3832}}}},"watchEndpoint":{{"videoId":"vid{0:08}","watchEndpointSupportedOnesieConfig":{{"html5PlaybackOnesieConfig":{{"commonConfig":{{"url":"https://rr3---sn.example.test/initplayback?source=youtube&oeis=1&c=WEB&oad=3200&ovd=3200&oaad=11000&oavd=11000&ocs=700&oewis=1&oputc=1&ofpcc=1&msp=1&odepv=1&id=0123456789abcdef&ip=0.0.0.0&initcwndbps=1000000&mt=1734220000"}}}}}}}}}},"trackingParams":"CJYCEJQ1GAAiEwi","showActionMenu":false,"shortViewCountText":{{"accessibility":{{"accessibilityData":{{"label":"{1} views"}}}},"simpleText":"{1} views"}},"menu":{4},"thumbnailOverlays":[{{"thumbnailOverlayTimeStatusRenderer":{{"text":{{"accessibility":{{"accessibilityData":{{"label":"{2} minutes, {3} seconds"}}}},"simpleText":"{2}:{3:02}"}},"style":"DEFAULT"}}}},{{"thumbnailOverlayToggleButtonRenderer":{{"isToggled":false,"untoggledIcon":{{"iconType":"WATCH_LATER"}},"toggledIcon":{{"iconType":"CHECK"}},"untoggledTooltip":"Watch later","toggledTooltip":"Added","untoggledServiceEndpoint":{{"clickTrackingParams":"CJkCEPnnAxgCIhMI","commandMetadata":{{"webCommandMetadata":{{"sendPost":true,"apiUrl":"/youtubei/v1/browse/edit_playlist"}}}},"playlistEditEndpoint":{{"playlistId":"WL","actions":[{{"addedVideoId":"vid{0:08}","action":"ACTION_ADD_VIDEO"}}]}}}},"trackingParams":"CJkCEPnnAxgCIhMI"}}}},{{"thumbnailOverlayNowPlayingRenderer":{{"text":{{"runs":[{{"text":"Now playing"}}]}}}}}}]}}}},"trackingParams":"CJUCEJmNBRgAIhMI"}}}})",
        i, i * 37 % 100000, i % 60 + 1, i % 60, item_menu(i));
}

// Makes a tab that is neither marked as selected nor given any content. Title and path go in
// without JSON escaping, so a quote or backslash in either would break the reply.
inline std::string channel_tab(const char* title, const char* path)
{
    return fmt::format(
        R"({{"tabRenderer":{{"endpoint":{{"clickTrackingParams":"CAcQ8JMBGAUiEwi","commandMetadata":{{"webCommandMetadata":{{"url":"/@ferristalks/{1}","webPageType":"WEB_PAGE_TYPE_CHANNEL","rootVe":3611,"apiUrl":"/youtubei/v1/browse"}}}},"browseEndpoint":{{"browseId":"UCferris000000000000000","params":"EgZ2aWRlb3PyBgQKAjoA","canonicalBaseUrl":"/@ferristalks"}}}},"title":"{0}","trackingParams":"CAcQ8JMBGAUiEwi"}}}})",
        title, path);
}

// A channel's video tab holding `uploads` uploads and the next page's continuation.
inline std::string generated_channel(int uploads)
{
    // The uploads come first, and at least one is needed: the continuation appended next starts
    // with a comma, which would otherwise directly follow the opening bracket of the list.
    std::string items = joined_items(uploads, channel_upload);
    // This literal is appended as it stands and not passed through fmt, so its braces are single;
    // doubling them here would corrupt the JSON. The entry lands in the same array as the uploads,
    // so 30 uploads make a list of 31 entries, and a reader has to tell the two kinds apart by
    // their key.
    items +=
        R"(,{"continuationItemRenderer":{"trigger":"CONTINUATION_TRIGGER_ON_ITEM_SHOWN","continuationEndpoint":{"clickTrackingParams":"CJQCEOK","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/browse"}},"continuationCommand":{"token":"4qmFsgKrCBIYVUNmZXJyaXMwMDAwMDAwMDAwMDAwMDA","request":"CONTINUATION_REQUEST_TYPE_BROWSE"}}}})";
    // This tab stands ahead of the selected one, so the uploads lie under the second entry of the
    // tabs array and a reader cannot simply take the first.
    std::string tab = channel_tab("Home", "featured");
    // Adjacent literals merge before any + is applied, and each + has a std::string on one side,
    // which makes the chain valid. The header text is fixed: "412 videos" does not follow the
    // upload count. Offsets in it fit their strings, so they must change with them: "Ferris Talks"
    // has 12 characters, so the attachment at startIndex 12 with length 0 sits right after the
    // title, and the style run of length 12 covers all of "@ferristalks". The bullet used as
    // delimiter is not ASCII, so this source has to stay UTF-8 for the reply to be valid JSON.
    return R"({"responseContext":{"visitorData":"CgtDaGFubmVs","serviceTrackingParams":[{"service":"GFEEDBACK","params":[{"key":"browse_id","value":"UCferris000000000000000"}]}]},"contents":{"twoColumnBrowseResultsRenderer":{"tabs":[)" +
           tab +
           R"(,{"tabRenderer":{"endpoint":{"clickTrackingParams":"CAYQ8JMBGAQiEwi","commandMetadata":{"webCommandMetadata":{"url":"/@ferristalks/videos","webPageType":"WEB_PAGE_TYPE_CHANNEL","rootVe":3611,"apiUrl":"/youtubei/v1/browse"}},"browseEndpoint":{"browseId":"UCferris000000000000000","params":"EgZ2aWRlb3PyBgQKAjoA","canonicalBaseUrl":"/@ferristalks"}},"title":"Videos","selected":true,"content":{"richGridRenderer":{"contents":[)" +
           items +
           R"(],"trackingParams":"CJMCEMdbIhMI","header":{"feedFilterChipBarRenderer":{"contents":[{"chipCloudChipRenderer":{"text":{"simpleText":"Latest"},"isSelected":true}},{"chipCloudChipRenderer":{"text":{"simpleText":"Popular"},"isSelected":false}}],"trackingParams":"CJICEMdbIhMI"}},"targetId":"browse-feedUCferris000000000000000videos102","style":"RICH_GRID_RENDERER_STYLE_TAB_CONTENT"}},"trackingParams":"CAYQ8JMBGAQiEwi"}}]}},)"
           R"("header":{"pageHeaderRenderer":{"pageTitle":"Ferris Talks","content":{"pageHeaderViewModel":{"title":{"dynamicTextViewModel":{"text":{"content":"Ferris Talks","attachmentRuns":[{"startIndex":12,"length":0,"element":{"type":{"imageType":{"image":{"sources":[{"clientResource":{"imageName":"CHECK_CIRCLE_FILLED"},"width":14,"height":14}]}}},"properties":{"layoutProperties":{"height":{"value":14,"unit":"DIMENSION_UNIT_POINT"},"width":{"value":14,"unit":"DIMENSION_UNIT_POINT"},"margin":{"left":{"value":4,"unit":"DIMENSION_UNIT_POINT"}}}}},"alignment":"ALIGNMENT_VERTICAL_CENTER"}]}}},"image":{"decoratedAvatarViewModel":{"avatar":{"avatarViewModel":{"image":{"sources":[{"url":"https://yt3.example.test/ferris=s72-c-k-c0x00ffffff-no-rj","width":72,"height":72},{"url":"https://yt3.example.test/ferris=s160-c-k-c0x00ffffff-no-rj","width":160,"height":160}]},"avatarImageSize":"AVATAR_SIZE_XXXL"}}}},"metadata":{"contentMetadataViewModel":{"metadataRows":[{"metadataParts":[{"text":{"content":"@ferristalks","styleRuns":[{"startIndex":0,"length":12,"weightLabel":"FONT_WEIGHT_MEDIUM"}]}}]},{"metadataParts":[{"text":{"content":"98.7K subscribers"}},{"text":{"content":"412 videos"}}]}],"delimiter":" • "}},"banner":{"imageBannerViewModel":{"image":{"sources":[{"url":"https://yt3.example.test/banner=w1060-fcrop64","width":1060,"height":175}]}}}}}}},)"
           R"("metadata":{"channelMetadataRenderer":{"title":"Ferris Talks","description":"Systems programming, slowly","externalId":"UCferris000000000000000","keywords":"rust systems","avatar":{"thumbnails":[{"url":"https://yt3.example.test/ferris=s900","width":900,"height":900}]},"channelUrl":"https://www.example.test/channel/UCferris000000000000000","isFamilySafe":true,"vanityChannelUrl":"http://www.example.test/@ferristalks"}},"microformat":{"microformatDataRenderer":{"tags":["rust","systems"]}}})";
}

// One entry of the playlist's video list. The index serves as part number, as list position and as
// the number in the video id, all counted from zero, so the first entry reads "Part 0" with
// position "0".
inline std::string playlist_video(int i)
{
    // The length is written in two forms that must agree: the clock text from {2} and {3}, and
    // lengthSeconds from {4}, which repeats the same sum in seconds. Index 65 gives "6:05" and 6 *
    // 60 + 5 = 365, with 65 * 53 = 3445 views. Minutes are not carried into hours, so index 59
    // reads "60:59" and 3659 seconds. lengthSeconds and the position text are quoted strings,
    // while the index in the watch endpoint is a JSON number. The menu is {5} here, not {4} as in
    // the channel entry.
    return fmt::format(
        R"({{"playlistVideoRenderer":{{"videoId":"vid{0:08}","thumbnail":{{"thumbnails":[{{"url":"https://i.example.test/vi/vid{0:08}/hqdefault.jpg?sqp=-oaymwEbCKgBEF5IVfKriqkDDggBFQAAiEIYAXABwAEG","width":168,"height":94}},{{"url":"https://i.example.test/vi/vid{0:08}/hqdefault.jpg?sqp=-oaymwEcCNACELwBSFXyq4qpAw4IARUAAIhCGAFwAcABBg==","width":336,"height":188}}]}},"title":{{"runs":[{{"text":"Part {0}: building it again from scratch"}}],"accessibility":{{"accessibilityData":{{"label":"Part {0} by Ferris Talks {1} views {2} days ago {2} minutes"}}}}}},"index":{{"simpleText":"{0}"}},"shortBylineText":{{"runs":[{{"text":"Ferris Talks","navigationEndpoint":{{"clickTrackingParams":"CGcQxjQYACITCK","commandMetadata":{{"webCommandMetadata":{{"url":"/@ferristalks","webPageType":"WEB_PAGE_TYPE_CHANNEL","rootVe":3611,"apiUrl":"/youtubei/v1/browse"}}}},"browseEndpoint":{{"browseId":"UCferris000000000000000","canonicalBaseUrl":"/@ferristalks"}}}}}}]}},"lengthText":{{"accessibility":{{"accessibilityData":{{"label":"{2} minutes, {3} seconds"}}}},"simpleText":"{2}:{3:02}"}},"navigationEndpoint":{{"clickTrackingParams":"CGcQxjQYACITCK","commandMetadata":{{"webCommandMetadata":{{"url":"/watch?v=vid{0:08}&list=PLrust&index={0}&pp=iAQB","webPageType":"WEB_PAGE_TYPE_WATCH","rootVe":3832}}}},"watchEndpoint":{{"videoId":"vid{0:08}","playlistId":"PLrust","index":{0},"params":"OAI%3D","playerParams":"iAQB","loggingContext":{{"vssLoggingContext":{{"serializedContextData":"GgZQTHJ1c3Q%3D"}}}},"watchEndpointSupportedOnesieConfig":{{"html5PlaybackOnesieConfig":{{"commonConfig":{{"url":"https://rr2---sn.example.test/initplayback?source=youtube&oeis=1&c=WEB&oad=3200&ovd=3200&oaad=11000&oavd=11000&ocs=700"}}}}}}}}}},"lengthSeconds":"{4}","trackingParams":"CGcQxjQYACITCK","isPlayable":true,"menu":{5},"thumbnailOverlays":[{{"thumbnailOverlayTimeStatusRenderer":{{"text":{{"accessibility":{{"accessibilityData":{{"label":"{2} minutes, {3} seconds"}}}},"simpleText":"{2}:{3:02}"}},"style":"DEFAULT"}}}},{{"thumbnailOverlayNowPlayingRenderer":{{"text":{{"runs":[{{"text":"Now playing"}}]}}}}}}],"videoInfo":{{"runs":[{{"text":"{1} views"}},{{"text":" • "}},{{"text":"{2} days ago"}}]}}}}}})", i, i * 53 % 100000, i % 60 + 1, i % 60, (i % 60 + 1) * 60 + i % 60,
        item_menu(i));
}

// A playlist page holding `videos` videos and the next page's continuation.
inline std::string generated_playlist(int videos)
{
    // As with the channel, at least one video has to come before the continuation's leading comma.
    std::string items = joined_items(videos, playlist_video);
    // The continuation is the last element of the video list itself, not a sibling of the list:
    // 100 videos give 101 elements.
    items +=
        R"(,{"continuationItemRenderer":{"trigger":"CONTINUATION_TRIGGER_ON_ITEM_SHOWN","continuationEndpoint":{"clickTrackingParams":"CGYQ","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/browse"}},"continuationCommand":{"token":"4qmFsgJhEiRWTFBMcnVzdBoUQ0FGNkJsQlVPa05IVVElM0QlM0Q","request":"CONTINUATION_REQUEST_TYPE_BROWSE"}}}})";
    // The videos sit three lists deep inside the single tab: section list, item section, then
    // playlist video list. The closing brackets after the items must mirror that order exactly.
    // Video count, view count and update text stand in both the header and the sidebar as fixed
    // text, so "412 videos" is the same for a page of 100 and one of 3000. Some texts are split
    // into runs, such as "412" and " videos", and others are one simpleText, so a reader meets
    // both forms.
    return R"({"responseContext":{"visitorData":"CgtQbGF5bGlzdA","serviceTrackingParams":[{"service":"GFEEDBACK","params":[{"key":"browse_id","value":"VLPLrust"}]}]},"contents":{"twoColumnBrowseResultsRenderer":{"tabs":[{"tabRenderer":{"selected":true,"content":{"sectionListRenderer":{"contents":[{"itemSectionRenderer":{"contents":[{"playlistVideoListRenderer":{"contents":[)" +
           items +
           R"(],"playlistId":"PLrust","isEditable":false,"canReorder":false,"trackingParams":"CGUQ","targetId":"playlist-browse-contents-list"}}],"trackingParams":"CGQQ"}}],"trackingParams":"CGMQ","targetId":"browse-feedVLPLrust"}},"trackingParams":"CGIQ"}}]}},)"
           R"("header":{"playlistHeaderRenderer":{"playlistId":"PLrust","title":{"simpleText":"Rust from scratch"},"numVideosText":{"runs":[{"text":"412"},{"text":" videos"}]},"descriptionText":{"simpleText":"All the parts, in order"},"ownerText":{"runs":[{"text":"Ferris Talks","navigationEndpoint":{"clickTrackingParams":"CAQQ","commandMetadata":{"webCommandMetadata":{"url":"/@ferristalks","webPageType":"WEB_PAGE_TYPE_CHANNEL","rootVe":3611}},"browseEndpoint":{"browseId":"UCferris000000000000000","canonicalBaseUrl":"/@ferristalks"}}}]},"viewCountText":{"simpleText":"123,456 views"},"privacy":"PUBLIC","playlistHeaderBanner":{"heroPlaylistThumbnailRenderer":{"thumbnail":{"thumbnails":[{"url":"https://i.example.test/vi/vid00000000/hqdefault.jpg","width":480,"height":270}]}}},"byline":[{"playlistBylineRenderer":{"text":{"runs":[{"text":"412"},{"text":" videos"}]}}},{"playlistBylineRenderer":{"text":{"simpleText":"123,456 views"}}},{"playlistBylineRenderer":{"text":{"runs":[{"text":"Updated "},{"text":"today"}]}}}]}},)"
           R"("sidebar":{"playlistSidebarRenderer":{"items":[{"playlistSidebarPrimaryInfoRenderer":{"description":{"runs":[{"text":"All the parts, in order"}]},"thumbnailRenderer":{"playlistVideoThumbnailRenderer":{"thumbnail":{"thumbnails":[{"url":"https://i.example.test/vi/vid00000000/hqdefault.jpg","width":336,"height":188}]},"trackingParams":"CF8Q"}},"stats":[{"runs":[{"text":"412"},{"text":" videos"}]},{"simpleText":"123,456 views"},{"runs":[{"text":"Updated "},{"text":"today"}]}]}},{"playlistSidebarSecondaryInfoRenderer":{"videoOwner":{"videoOwnerRenderer":{"title":{"runs":[{"text":"Ferris Talks"}]}}}}}]}}})";
}

} // namespace skelda_bench
