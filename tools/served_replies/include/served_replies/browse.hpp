/*
 * Puts together whole JSON replies for one made-up channel and one made-up playlist. Each item
 * starts from a number i: the facts functions turn it into title, views and length, and the item
 * functions fill a template with those facts and with blocks built from a seed derived from i. The
 * page functions join the items with commas and place them in a page template with header, top bar
 * and response context. No state is kept between calls. The channel's name, id and handle are also
 * written out in the templates, so they must change together with ferris_video.
 */
#pragma once

// Browse replies as the web client receives them: a channel's video tab (uploads in a rich grid
// under the page header view model, the channel's tabs, metadata and microformat) and a
// playlist page (playlist videos under the page header), with the top bar and response context.

#include "served_replies/blocks.hpp"
#include "served_replies/page_frame.hpp"

#include <string>
#include <utility>

namespace served_replies {

// A video of the one channel the page belongs to.
inline VideoFacts ferris_video(int i, long long views, std::string title)
{
    // The channel number 0 is only filler, since the three channel fields are replaced below.
    // Length and age come from i % 60: for i = 75 that is 15, giving "16:15" and "16 days ago".
    // The + 1 keeps the length at a minute or more, and the values repeat every 60 videos. i must
    // not be negative, or the remainder would be negative too.
    VideoFacts facts = video_facts(i, 0, views, i % 60 + 1, i % 60, i % 60 + 1);
    facts.title = std::move(title);
    // The three channel fields have to be replaced together: browse_command builds its link from
    // handle and channel_id, while the templates print the name as fixed text.
    facts.channel = "Ferris Talks";
    facts.channel_id = "UCferris000000000000000";
    facts.handle = "ferristalks";
    return facts;
}

inline VideoFacts upload_facts(int i)
{
    // Views are (i * 37) % 100000 + 100, so they stay between 100 and 100,099. Upload 24 has 988
    // views and upload 25 has 1,025, which makes a page of 30 hold both plain short counts ("988
    // views") and shortened ones ("1.0K views").
    return ferris_video(i, i * 37 % 100000 + 100,
                        fmt::format("Upload number {}: a look at one more corner of the language", i));
}

// Makes one grid item with no comma around it; served_channel adds the separators. The item names
// no owner, since the whole page belongs to one channel. Views appear in full in viewCountText and
// in the spoken title, and shortened in shortViewCountText.
inline std::string channel_upload(int i)
{
    VideoFacts v = upload_facts(i);
    // Gives each upload its own block of 1000 seeds: upload 12 starts at 60,012,000. The largest
    // offset added below is 32, from the thumbnails, so the seeds of neighbours do not meet, and
    // the first 10,000 uploads stay under the page's own seeds, which start at 70,000,001. The
    // cast comes first so that the product is computed in 64 bits.
    std::uint64_t seed = static_cast<std::uint64_t>(i) * 1000 + 60'000'000;
    // $thumbs, $watch, $menu and $overlays stand without quotes because they receive finished
    // JSON, while the texts sit between quotes. The spoken title joins four facts; for upload 12
    // it ends "544 views 13 days ago 13 minutes, 12 seconds". watch_command gets seed + 1 and also
    // uses that plus 7, which leaves seed + 2 to seed + 4 free for the other fields.
    return fill(
        R"({"richItemRenderer":{"content":{"videoRenderer":{"videoId":"$id","thumbnail":$thumbs,"title":{"runs":[{"text":"$title"}],"accessibility":{"accessibilityData":{"label":"$title $views $published $label"}}},"descriptionSnippet":{"runs":[{"text":"In this one we look at upload $i and what it teaches about lifetimes, traits and the borrow checker, with the code on the site and notes in the pinned comment..."}]},"publishedTimeText":{"simpleText":"$published"},"lengthText":{"accessibility":{"accessibilityData":{"label":"$label"}},"simpleText":"$length"},"viewCountText":{"simpleText":"$views"},"navigationEndpoint":$watch,"trackingParams":"$tp1","showActionMenu":false,"shortViewCountText":{"accessibility":{"accessibilityData":{"label":"$short_views"}},"simpleText":"$short_views"},"menu":$menu,"thumbnailOverlays":$overlays,"richThumbnail":{"movingThumbnailRenderer":{"movingThumbnailDetails":{"thumbnails":[{"url":"https://i.example.test/an_webp/$id/mqdefault_6s.webp?du=3000&sqp=CKCj-LoG&rs=AOn4CL$rs","width":320,"height":180}],"logAsMovingThumbnail":true},"enableHoveredLogging":true,"enableOverlay":true}}}},"trackingParams":"$tp2"}})",
        {{"id", v.id},
         {"i", std::to_string(i)},
         {"title", v.title},
         {"views", v.views},
         {"short_views", v.short_views},
         {"published", v.published},
         {"label", v.length_label},
         {"length", v.length},
         {"thumbs", video_thumbnails(v.id, "hqdefault.jpg", 168, 94, 336, 188, seed)},
         {"watch", watch_command(v.id, seed + 1)},
         {"tp1", item_tracking(seed + 2)},
         {"menu", video_menu(v.id, seed)},
         {"overlays", thumbnail_overlays(v, seed)},
         {"rs", token(seed + 3, 26, true)},
         {"tp2", tracking(seed + 4)}});
}

// content is a run of JSON members placed between title and trackingParams, so a non-empty one
// must end with a comma; the default leaves the tab without content. served_channel passes one for
// the Videos tab alone, and it also carries "selected":true, so the other tabs have no selected
// member at all rather than a false one.
inline std::string channel_tab(const char* title, const char* path, const char* params, std::uint64_t seed,
                               const std::string& content = {})
{
    // path follows the channel's handle in the URL, while params is what tells the tabs apart in
    // browseEndpoint: browseId and the base URL are the same for all of them. params is inserted
    // as it is, so it has to arrive percent-encoded where that is needed.
    return fill(
        R"({"tabRenderer":{"endpoint":{"clickTrackingParams":"$tp","commandMetadata":{"webCommandMetadata":{"url":"/@ferristalks/$path","webPageType":"WEB_PAGE_TYPE_CHANNEL","rootVe":3611,"apiUrl":"/youtubei/v1/browse"}},"browseEndpoint":{"browseId":"UCferris000000000000000","params":"$params","canonicalBaseUrl":"/@ferristalks"}},"title":"$title",$content"trackingParams":"$tp"}})",
        {{"tp", tracking(seed)}, {"path", path}, {"params", params}, {"title", title}, {"content", content}});
}

// Returns the quoted codes joined by commas and without brackets, since the channel template
// supplies those in the two places where the list is used.
inline std::string country_codes()
{
    // The loop below relies on this layout: two letters, then exactly one space, with none after
    // the last code. Each line but the last therefore ends with a space inside its quotes; without
    // it, the codes after the join would be cut at the wrong letters.
    static constexpr std::string_view codes =
        "AD AE AF AG AI AL AM AO AQ AR AS AT AU AW AX AZ BA BB BD BE BF BG BH BI BJ BL BM BN BO BQ BR BS BT BV BW BY "
        "BZ CA CC CD CF CG CH CI CK CL CM CN CO CR CU CV CW CX CY CZ DE DJ DK DM DO DZ EC EE EG EH ER ES ET FI FJ FK "
        "FM FO FR GA GB GD GE GF GG GH GI GL GM GN GP GQ GR GS GT GU GW GY HK HM HN HR HT HU ID IE IL IM IN IO IQ IR "
        "IS IT JE JM JO JP KE KG KH KI KM KN KP KR KW KY KZ LA LB LC LI LK LR LS LT LU LV LY MA MC MD ME MF MG MH MK "
        "ML MM MN MO MP MQ MR MS MT MU MV MW MX MY MZ NA NC NE NF NG NI NL NO NP NR NU NZ OM PA PE PF PG PH PK PL PM "
        "PN PR PS PT PW PY QA RE RO RS RU RW SA SB SC SD SE SG SH SI SJ SK SL SM SN SO SR SS ST SV SX SY SZ TC TD TF "
        "TG TH TJ TK TL TM TN TO TR TT TV TW TZ UA UG UM US UY UZ VA VC VE VG VI VN VU WF WS YE YT ZA ZM ZW";
    std::string out;
    // Steps over two letters and a space at a time. "AD AE AF" has 8 characters, so at would take
    // 0, 3 and 6, and the next value, 9, ends the loop.
    for (std::size_t at = 0; at < codes.size(); at += 3) {
        // out is empty only before the first code, so this keeps a comma from leading the list.
        if (!out.empty()) out += ',';
        out += '"';
        out += codes.substr(at, 2);
        out += '"';
    }
    return out;
}

// A channel's video tab of `uploads` uploads (the service sends 30 a page) and the continuation.
inline std::string served_channel(int uploads)
{
    // At least one upload is expected: the grid template writes a comma after $items for the
    // continuation entry, so an empty list would leave that comma with nothing in front of it.
    std::string items;
    for (int i = 0; i < uploads; ++i) {
        if (i != 0) items += ',';
        items += channel_upload(i);
    }
    // A run of members for channel_tab, not an object of its own: it opens with "selected":true
    // and ends with the comma that channel_tab needs. The three chips differ in label, token and
    // isSelected, where Latest is the chosen one. Their reload commands name the same targetId as
    // the grid itself, so these strings must stay equal. One tracking value serves the whole frame
    // of the grid, whereas the items already hold their own.
    std::string grid = fill(
        R"("selected":true,"content":{"richGridRenderer":{"contents":[$items,{"continuationItemRenderer":{"trigger":"CONTINUATION_TRIGGER_ON_ITEM_SHOWN","continuationEndpoint":{"clickTrackingParams":"$tp","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/browse"}},"continuationCommand":{"token":"4qmFsgKrCBIYVUNmZXJyaXMwMDAwMDAwMDAwMDAwMDAajggk$token","request":"CONTINUATION_REQUEST_TYPE_BROWSE"}}}}],"trackingParams":"$tp","header":{"feedFilterChipBarRenderer":{"contents":[{"chipCloudChipRenderer":{"text":{"simpleText":"Latest"},"navigationEndpoint":{"clickTrackingParams":"$tp","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/browse"}},"continuationCommand":{"token":"4qmFsgJr$chip1","request":"CONTINUATION_REQUEST_TYPE_BROWSE","command":{"clickTrackingParams":"$tp","showReloadUiCommand":{"targetId":"browse-feedUCferris000000000000000videos102"}}}},"trackingParams":"$tp","isSelected":true}},{"chipCloudChipRenderer":{"text":{"simpleText":"Popular"},"navigationEndpoint":{"clickTrackingParams":"$tp","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/browse"}},"continuationCommand":{"token":"4qmFsgJr$chip2","request":"CONTINUATION_REQUEST_TYPE_BROWSE","command":{"clickTrackingParams":"$tp","showReloadUiCommand":{"targetId":"browse-feedUCferris000000000000000videos102"}}}},"trackingParams":"$tp","isSelected":false}},{"chipCloudChipRenderer":{"text":{"simpleText":"Oldest"},"navigationEndpoint":{"clickTrackingParams":"$tp","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/browse"}},"continuationCommand":{"token":"4qmFsgJr$chip3","request":"CONTINUATION_REQUEST_TYPE_BROWSE","command":{"clickTrackingParams":"$tp","showReloadUiCommand":{"targetId":"browse-feedUCferris000000000000000videos102"}}}},"trackingParams":"$tp","isSelected":false}}],"trackingParams":"$tp","styleType":"FEED_FILTER_CHIP_BAR_STYLE_TYPE_CHANNEL_PAGE_GRID"}},"targetId":"browse-feedUCferris000000000000000videos102","style":"RICH_GRID_RENDERER_STYLE_TAB_CONTENT"}},)",
        {{"items", items},
         {"tp", tracking(70'000'001)},
         {"token", token(70'000'002, 220)},
         {"chip1", token(70'000'003, 90)},
         {"chip2", token(70'000'004, 90)},
         {"chip3", token(70'000'005, 90)}});
    // Six tabs in page order, with the grid given to Videos. The result has no comma at its end,
    // because the template goes on with one before the search tab, which uses another renderer and
    // is written there in full.
    std::string tabs = channel_tab("Home", "featured", "EghmZWF0dXJlZPIGBAoCMgA%3D", 70'000'010) + "," +
                       channel_tab("Videos", "videos", "EgZ2aWRlb3PyBgQKAjoA", 70'000'011, grid) + "," +
                       channel_tab("Shorts", "shorts", "EgZzaG9ydHPyBgUKA5oBAA%3D%3D", 70'000'012) + "," +
                       channel_tab("Live", "streams", "EgdzdHJlYW1z8gYECgJ6AA%3D%3D", 70'000'013) + "," +
                       channel_tab("Playlists", "playlists", "EglwbGF5bGlzdHPyBgQKAkIA", 70'000'014) + "," +
                       channel_tab("Posts", "posts", "EgVwb3N0c_IGBAoCSgA%3D", 70'000'015);
    return fill(
        R"({"responseContext":$context,"contents":{"twoColumnBrowseResultsRenderer":{"tabs":[$tabs,{"expandableTabRenderer":{"endpoint":{"clickTrackingParams":"$tp1","commandMetadata":{"webCommandMetadata":{"url":"/@ferristalks/search","webPageType":"WEB_PAGE_TYPE_CHANNEL","rootVe":3611,"apiUrl":"/youtubei/v1/browse"}},"browseEndpoint":{"browseId":"UCferris000000000000000","params":"EgZzZWFyY2jyBgQKAloA","canonicalBaseUrl":"/@ferristalks"}},"title":"Search","selected":false}}]}},)"
        R"("header":{"pageHeaderRenderer":{"pageTitle":"Ferris Talks","content":{"pageHeaderViewModel":{"title":{"dynamicTextViewModel":{"text":{"content":"Ferris Talks","attachmentRuns":[{"startIndex":12,"length":0,"element":{"type":{"imageType":{"image":{"sources":[{"clientResource":{"imageName":"CHECK_CIRCLE_FILLED"},"width":14,"height":14}]}}},"properties":{"layoutProperties":{"height":{"value":14,"unit":"DIMENSION_UNIT_POINT"},"width":{"value":14,"unit":"DIMENSION_UNIT_POINT"},"margin":{"left":{"value":4,"unit":"DIMENSION_UNIT_POINT"}}}}},"alignment":"ALIGNMENT_VERTICAL_CENTER"}]},"maxLines":1,"rendererContext":{"accessibilityContext":{"label":"Ferris Talks, Verified"}}}},"image":{"decoratedAvatarViewModel":{"avatar":{"avatarViewModel":{"image":{"sources":[{"url":"https://yt3.example.test/ferris=s72-c-k-c0x00ffffff-no-rj","width":72,"height":72},{"url":"https://yt3.example.test/ferris=s120-c-k-c0x00ffffff-no-rj","width":120,"height":120},{"url":"https://yt3.example.test/ferris=s160-c-k-c0x00ffffff-no-rj","width":160,"height":160}]},"avatarImageSize":"AVATAR_SIZE_XXXL"}}}},"metadata":{"contentMetadataViewModel":{"metadataRows":[{"metadataParts":[{"text":{"content":"@ferristalks","styleRuns":[{"startIndex":0,"length":12,"weightLabel":"FONT_WEIGHT_MEDIUM"}]}}]},{"metadataParts":[{"text":{"content":"98.7K subscribers"},"accessibilityLabel":"98.7 thousand subscribers"},{"text":{"content":"412 videos"},"accessibilityLabel":"412 videos"}]}],"delimiter":" \u2022 "}},"actions":{"flexibleActionsViewModel":{"actionsRows":[{"actions":[{"buttonViewModel":{"title":"Subscribe","onTap":{"innertubeCommand":$sign_in},"accessibilityText":"Subscribe to Ferris Talks.","style":"BUTTON_VIEW_MODEL_STYLE_MONO","trackingParams":"$tp2","isFullWidth":false,"type":"BUTTON_VIEW_MODEL_TYPE_FILLED","buttonSize":"BUTTON_VIEW_MODEL_SIZE_DEFAULT","state":"BUTTON_VIEW_MODEL_STATE_ACTIVE"}}]}],"minimumRowHeight":36,"rendererContext":{"loggingContext":{"loggingDirectives":$log}}}},"description":{"descriptionPreviewViewModel":{"description":{"content":"Systems programming, slowly: one idea per video, every line of code explained, the notes on the site."},"maxLines":1,"truncationText":{"content":"...more","styleRuns":[{"startIndex":0,"length":7,"weightLabel":"FONT_WEIGHT_MEDIUM"}]},"alwaysShowTruncationText":true,"rendererContext":{"commandContext":{"onTap":{"innertubeCommand":{"clickTrackingParams":"$tp3","showEngagementPanelEndpoint":{"engagementPanel":{"engagementPanelSectionListRenderer":{"header":{"engagementPanelTitleHeaderRenderer":{"title":{"simpleText":"About"},"visibilityButton":{"buttonRenderer":{"icon":{"iconType":"CLOSE"},"trackingParams":"$tp3","accessibilityData":{"accessibilityData":{"label":"Close"}}}},"trackingParams":"$tp3"}},"content":{"sectionListRenderer":{"contents":[{"itemSectionRenderer":{"contents":[{"continuationItemRenderer":{"trigger":"CONTINUATION_TRIGGER_ON_ITEM_SHOWN","continuationEndpoint":{"clickTrackingParams":"$tp3","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/browse"}},"continuationCommand":{"token":"4qmFsgJg$about","request":"CONTINUATION_REQUEST_TYPE_BROWSE"}}}}],"trackingParams":"$tp3"}}],"trackingParams":"$tp3","scrollPaneStyle":{"scrollable":true}}},"targetId":"engagement-panel-channel-about","identifier":{"surface":"ENGAGEMENT_PANEL_SURFACE_BROWSE","tag":"engagement-panel-channel-about"}}},"identifier":{"surface":"ENGAGEMENT_PANEL_SURFACE_BROWSE","tag":"engagement-panel-channel-about"},"engagementPanelPresentationConfigs":{"engagementPanelPopupPresentationConfig":{"popupType":"PANEL_POPUP_TYPE_DIALOG"}}}}}}}}},"attribution":{"attributionViewModel":{"text":{"content":"example.test/ferris and 3 more links","commandRuns":[{"startIndex":0,"length":19,"onTap":{"innertubeCommand":{"clickTrackingParams":"$tp4","commandMetadata":{"webCommandMetadata":{"url":"https://www.example.test/redirect?event=channel_header&redir_token=$redir&q=https%3A%2F%2Fexample.test%2Fferris","webPageType":"WEB_PAGE_TYPE_UNKNOWN","rootVe":83769}},"urlEndpoint":{"url":"https://www.example.test/redirect?event=channel_header&redir_token=$redir&q=https%3A%2F%2Fexample.test%2Fferris","target":"TARGET_NEW_WINDOW","nofollow":true}}}}],"styleRuns":[{"startIndex":0,"length":19,"weightLabel":"FONT_WEIGHT_MEDIUM"}]},"suffix":{"content":" and 3 more links"}}},"banner":{"imageBannerViewModel":{"image":{"sources":[{"url":"https://yt3.example.test/banner=w1060-fcrop64=1,00005a57ffffa5a8-k-c0xffffffff-no-nd-rj","width":1060,"height":175},{"url":"https://yt3.example.test/banner=w1138-fcrop64=1,00005a57ffffa5a8-k-c0xffffffff-no-nd-rj","width":1138,"height":188},{"url":"https://yt3.example.test/banner=w2120-fcrop64=1,00005a57ffffa5a8-k-c0xffffffff-no-nd-rj","width":2120,"height":351}]},"style":"IMAGE_BANNER_STYLE_DEFAULT"}}}},"pageHeaderRendererTrackingParams":"$tp5"}},)"
        R"("metadata":{"channelMetadataRenderer":{"title":"Ferris Talks","description":"Systems programming, slowly: one idea per video, every line of code explained, the notes on the site.","rssUrl":"https://www.example.test/feeds/videos.xml?channel_id=UCferris000000000000000","externalId":"UCferris000000000000000","keywords":"rust \"systems programming\" ownership","ownerUrls":["http://www.example.test/@ferristalks"],"avatar":{"thumbnails":[{"url":"https://yt3.example.test/ferris=s900-c-k-c0x00ffffff-no-rj","width":900,"height":900}]},"channelUrl":"https://www.example.test/channel/UCferris000000000000000","isFamilySafe":true,"availableCountryCodes":[$countries],"androidDeepLink":"android-app://com.example.android/http/www.example.test/channel/UCferris000000000000000","androidAppindexingLink":"android-app://com.example.android/http/www.example.test/channel/UCferris000000000000000","iosAppindexingLink":"ios-app://544007664/vnd.example/www.example.test/channel/UCferris000000000000000","vanityChannelUrl":"http://www.example.test/@ferristalks"}},"trackingParams":"$tp6","topbar":$topbar,)"
        R"("microformat":{"microformatDataRenderer":{"urlCanonical":"https://www.example.test/channel/UCferris000000000000000","title":"Ferris Talks","description":"Systems programming, slowly: one idea per video, every line of code explained, the notes on the site.","thumbnail":{"thumbnails":[{"url":"https://yt3.example.test/ferris=s200-c-k-c0x00ffffff-no-rj?days_since_epoch=20072","width":200,"height":200}]},"siteName":"Example Video","appName":"Example Video","androidPackage":"com.example.android","iosAppStoreId":"544007664","iosAppArguments":"https://www.example.test/channel/UCferris000000000000000","ogType":"yt-fb-app:channel","urlApplinksWeb":"https://www.example.test/channel/UCferris000000000000000?feature=applinks","urlApplinksIos":"vnd.example://www.example.test/channel/UCferris000000000000000?feature=applinks","urlApplinksAndroid":"vnd.example://www.example.test/channel/UCferris000000000000000?feature=applinks","urlTwitterIos":"vnd.example://www.example.test/channel/UCferris000000000000000?feature=twitter-deep-link","urlTwitterAndroid":"vnd.example://www.example.test/channel/UCferris000000000000000?feature=twitter-deep-link","twitterCardType":"summary","twitterSiteHandle":"@example","schemaDotOrgType":"http://schema.org/http://schema.org/VideoObject","noindex":false,"unlisted":false,"familySafe":true,"tags":["rust","systems programming","ownership"],"availableCountries":[$countries],"linkAlternates":[{"hrefUrl":"https://m.example.test/@ferristalks"},{"hrefUrl":"android-app://com.example.android/vnd.example/www.example.test/@ferristalks"},{"hrefUrl":"ios-app://544007664/vnd.example/www.example.test/@ferristalks"}]}}})",
        {{"context", response_context("channel.", "UCferris000000000000000", 3611, 71)},
         {"tabs", tabs},
         {"tp1", tracking(70'000'020)},
         {"tp2", tracking(70'000'021)},
         {"tp3", tracking(70'000'022)},
         {"tp4", tracking(70'000'023)},
         {"tp5", tracking(70'000'024)},
         {"tp6", item_tracking(70'000'025)},
         {"sign_in",
          sign_in_command(R"({"subscribeEndpoint":{"channelIds":["UCferris000000000000000"],"params":"EgIIAhgA"}})",
                          70'000'026)},
         {"log", logging_directives(70'000'027)},
         {"about", token(70'000'028, 120)},
         {"redir", token(70'000'029, 120, true)},
         {"countries", country_codes()},
         {"topbar", topbar(70'000'030)}});
}

inline VideoFacts playlist_item_facts(int i)
{
    // Same range of views as the uploads, but with another factor: item 4 has 4 * 53 + 100 = 312.
    // The ids come from i alone, so upload 4 and playlist item 4 share "vid00000004" while their
    // titles and views differ.
    return ferris_video(i, i * 53 % 100000 + 100, fmt::format("Part {}: building it again from scratch", i));
}

// Used for the first page and for the continuation, so everything about an item must follow from
// i, its position in the whole playlist and not on the page.
inline std::string served_playlist_video(int i)
{
    VideoFacts v = playlist_item_facts(i);
    // Blocks of 1000 seeds again, from 80,000,000. The largest offset is 55, from
    // logging_directives (4 + 51), and items up to 899 stay below the page seeds, which start at
    // 80,900,001.
    std::uint64_t seed = static_cast<std::uint64_t>(i) * 1000 + 80'000'000;
    // The number shown beside the video counts from 1, while the index in the watch command and
    // the part number in the title count from 0: item 0 shows "1" and links to index 0.
    std::string index = std::to_string(i + 1);
    // lengthSeconds repeats the arithmetic of ferris_video and must agree with the length shown: i
    // = 75 gives 16 * 60 + 15 = 975 for "16:15". The extra text for watch_command starts with a
    // comma and ends without one, as that function requires, and i goes in as a bare number.
    // Unlike a channel upload, the item has a byline, linked through browse_command.
    return fill(
        R"({"playlistVideoRenderer":{"videoId":"$id","thumbnail":$thumbs,"title":{"runs":[{"text":"$title"}],"accessibility":{"accessibilityData":{"label":"$title by Ferris Talks $views $published $label"}}},"index":{"simpleText":"$index"},"shortBylineText":{"runs":[{"text":"Ferris Talks","navigationEndpoint":$browse}]},"lengthText":{"accessibility":{"accessibilityData":{"label":"$label"}},"simpleText":"$length"},"navigationEndpoint":$watch,"lengthSeconds":"$seconds","trackingParams":"$tp1","isPlayable":true,"menu":$menu,"thumbnailOverlays":$overlays,"videoInfo":{"runs":[{"text":"$views"},{"text":" \u2022 "},{"text":"$published"}]},"loggingDirectives":$log}})",
        {{"id", v.id},
         {"title", v.title},
         {"views", v.views},
         {"published", v.published},
         {"label", v.length_label},
         {"length", v.length},
         {"index", index},
         {"seconds", std::to_string((i % 60 + 1) * 60 + i % 60)},
         {"thumbs", video_thumbnails(v.id, "hqdefault.jpg", 168, 94, 336, 188, seed)},
         {"browse", browse_command(v, seed + 1)},
         {"watch",
          watch_command(v.id, seed + 2,
                        R"(,"playlistId":"PLrust","index":)" + std::to_string(i) +
                            R"(,"loggingContext":{"vssLoggingContext":{"serializedContextData":"GgZQTHJ1c3Q%3D"}})")},
         {"tp1", item_tracking(seed + 3)},
         {"menu", video_menu(v.id, seed)},
         {"overlays", thumbnail_overlays(v, seed)},
         {"log", logging_directives(seed + 4)}});
}

// A playlist page of `videos` videos (the service sends 100 a page) and the continuation.
inline std::string served_playlist(int videos)
{
    // Needs at least one video, for the same reason as served_channel: the continuation entry
    // follows $items after a comma.
    std::string items;
    for (int i = 0; i < videos; ++i) {
        if (i != 0) items += ',';
        items += served_playlist_video(i);
    }
    // Read only by browse_command, for the handle and channel id behind the "by Ferris Talks"
    // link. Those are the same for every item, so item 0 stands for the whole playlist.
    VideoFacts owner = playlist_item_facts(0);
    // Play all starts at item 0 and Shuffle at item 3, each with an id and index that belong
    // together. Both are fixed, so Shuffle's video is in the list only when there are at least
    // four. In "by Ferris Talks" the link covers 12 characters from index 3, the name without "by
    // ". The list's targetId, "PLrust", is what a continuation names as the place for its videos.
    // Saving goes through the sign-in command, with the playlist's like as the endpoint that
    // follows.
    return fill(
        R"({"responseContext":$context,"contents":{"twoColumnBrowseResultsRenderer":{"tabs":[{"tabRenderer":{"selected":true,"content":{"sectionListRenderer":{"contents":[{"itemSectionRenderer":{"contents":[{"playlistVideoListRenderer":{"contents":[$items,{"continuationItemRenderer":{"trigger":"CONTINUATION_TRIGGER_ON_ITEM_SHOWN","continuationEndpoint":{"clickTrackingParams":"$tp1","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/browse"}},"continuationCommand":{"token":"4qmFsgJhEiRWTFBMcnVzdBoU$token","request":"CONTINUATION_REQUEST_TYPE_BROWSE"}}}}],"playlistId":"PLrust","isEditable":false,"canReorder":false,"trackingParams":"$tp2","targetId":"PLrust"}}],"trackingParams":"$tp3"}}],"trackingParams":"$tp4","targetId":"browse-feedVLPLrust"}},"trackingParams":"$tp5"}}]}},)"
        R"("header":{"pageHeaderRenderer":{"pageTitle":"Rust from scratch","content":{"pageHeaderViewModel":{"title":{"dynamicTextViewModel":{"text":{"content":"Rust from scratch"}}},"metadata":{"contentMetadataViewModel":{"metadataRows":[{"metadataParts":[{"avatarStack":{"avatarStackViewModel":{"avatars":[{"avatarViewModel":{"image":{"sources":[{"url":"https://yt3.example.test/ferris=s48-c-k-c0x00ffffff-no-rj","width":48,"height":48}]},"avatarImageSize":"AVATAR_SIZE_XS"}}],"text":{"content":"by Ferris Talks","commandRuns":[{"startIndex":3,"length":12,"onTap":{"innertubeCommand":$browse}}]},"rendererContext":{"accessibilityContext":{"label":"by Ferris Talks"}}}}}]},{"metadataParts":[{"text":{"content":"Playlist"}},{"text":{"content":"412 videos"}},{"text":{"content":"123,456 views"}},{"text":{"content":"Updated today"}}]}],"delimiter":" \u2022 "}},"actions":{"flexibleActionsViewModel":{"actionsRows":[{"actions":[{"buttonViewModel":{"title":"Play all","iconName":"PLAY_ARROW","onTap":{"innertubeCommand":$play},"accessibilityText":"Play all","style":"BUTTON_VIEW_MODEL_STYLE_CUSTOM","trackingParams":"$tp6","type":"BUTTON_VIEW_MODEL_TYPE_FILLED","buttonSize":"BUTTON_VIEW_MODEL_SIZE_DEFAULT","state":"BUTTON_VIEW_MODEL_STATE_ACTIVE"}},{"buttonViewModel":{"iconName":"SHUFFLE","onTap":{"innertubeCommand":$shuffle},"accessibilityText":"Shuffle","style":"BUTTON_VIEW_MODEL_STYLE_MONO","trackingParams":"$tp7","type":"BUTTON_VIEW_MODEL_TYPE_TONAL","buttonSize":"BUTTON_VIEW_MODEL_SIZE_DEFAULT","state":"BUTTON_VIEW_MODEL_STATE_ACTIVE"}},{"toggleButtonViewModel":{"defaultButtonViewModel":{"buttonViewModel":{"iconName":"PLAYLIST_ADD","onTap":{"innertubeCommand":$save},"accessibilityText":"Save playlist","style":"BUTTON_VIEW_MODEL_STYLE_MONO","trackingParams":"$tp8","type":"BUTTON_VIEW_MODEL_TYPE_TONAL","buttonSize":"BUTTON_VIEW_MODEL_SIZE_DEFAULT","state":"BUTTON_VIEW_MODEL_STATE_ACTIVE"}},"toggledButtonViewModel":{"buttonViewModel":{"iconName":"PLAYLIST_ADD_CHECK","accessibilityText":"Remove from library","style":"BUTTON_VIEW_MODEL_STYLE_MONO","trackingParams":"$tp8","type":"BUTTON_VIEW_MODEL_TYPE_TONAL","buttonSize":"BUTTON_VIEW_MODEL_SIZE_DEFAULT","state":"BUTTON_VIEW_MODEL_STATE_ACTIVE"}},"isToggled":false,"trackingParams":"$tp8"}}]}],"rendererContext":{"loggingContext":{"loggingDirectives":$log}}}},"description":{"descriptionPreviewViewModel":{"description":{"content":"All the parts, in order: the whole language built up from nothing, one small program at a time."},"maxLines":2,"truncationText":{"content":"...more","styleRuns":[{"startIndex":0,"length":7,"weightLabel":"FONT_WEIGHT_MEDIUM"}]},"alwaysShowTruncationText":true}},"heroImage":{"contentPreviewImageViewModel":{"image":{"sources":[{"url":"https://i.example.test/vi/vid00000000/hqdefault.jpg?sqp=-oaymwEWCKgBEF5IWvKriqkDCQgBFQAAiEIYAQ==&rs=AOn4CL$rs","width":480,"height":270}]},"style":"CONTENT_PREVIEW_IMAGE_STYLE_SQUARE","layoutMode":"CONTENT_PREVIEW_IMAGE_LAYOUT_MODE_COVER"}},"heroImageTrackingParams":"$tp9"}},"pageHeaderRendererTrackingParams":"$tp10"}},"alerts":[],)"
        R"("metadata":{"playlistMetadataRenderer":{"title":"Rust from scratch","description":"All the parts, in order: the whole language built up from nothing, one small program at a time.","androidAppindexingLink":"android-app://com.example.android/http/www.example.test/playlist?list=PLrust","iosAppindexingLink":"ios-app://544007664/http/www.example.test/playlist?list=PLrust"}},"trackingParams":"$tp11","topbar":$topbar,"microformat":{"microformatDataRenderer":{"urlCanonical":"http://www.example.test/playlist?list=PLrust","title":"Rust from scratch","description":"All the parts, in order","thumbnail":{"thumbnails":[{"url":"https://i.example.test/vi/vid00000000/hqdefault.jpg","width":480,"height":360}]},"siteName":"Example Video","appName":"Example Video","androidPackage":"com.example.android","iosAppStoreId":"544007664","iosAppArguments":"https://www.example.test/playlist?list=PLrust","ogType":"yt-fb-app:playlist","urlApplinksWeb":"https://www.example.test/playlist?list=PLrust&feature=applinks","urlApplinksIos":"vnd.example://www.example.test/playlist?list=PLrust&feature=applinks","urlApplinksAndroid":"vnd.example://www.example.test/playlist?list=PLrust&feature=applinks","urlTwitterIos":"vnd.example://www.example.test/playlist?list=PLrust&feature=twitter-deep-link","urlTwitterAndroid":"vnd.example://www.example.test/playlist?list=PLrust&feature=twitter-deep-link","twitterCardType":"summary","twitterSiteHandle":"@example","schemaDotOrgType":"http://schema.org/http://schema.org/VideoObject","noindex":false,"unlisted":false,"linkAlternates":[{"hrefUrl":"https://m.example.test/playlist?list=PLrust"}]}}})",
        {{"context", response_context("browse", "VLPLrust", 5754, 81)},
         {"items", items},
         {"tp1", tracking(80'900'001)},
         {"token", token(80'900'002, 110)},
         {"tp2", tracking(80'900'003)},
         {"tp3", tracking(80'900'004)},
         {"tp4", tracking(80'900'005)},
         {"tp5", tracking(80'900'006)},
         {"browse", browse_command(owner, 80'900'007)},
         {"play", watch_command("vid00000000", 80'900'008, R"(,"playlistId":"PLrust","index":0)")},
         {"shuffle", watch_command("vid00000003", 80'900'009, R"(,"playlistId":"PLrust","index":3)")},
         {"save",
          sign_in_command(R"({"likeEndpoint":{"status":"LIKE","target":{"playlistId":"PLrust"}}})", 80'900'010)},
         {"tp6", tracking(80'900'011)},
         {"tp7", tracking(80'900'012)},
         {"tp8", tracking(80'900'013)},
         {"log", logging_directives(80'900'014)},
         {"rs", token(80'900'015, 26, true)},
         {"tp9", tracking(80'900'016)},
         {"tp10", tracking(80'900'017)},
         {"tp11", item_tracking(80'900'018)},
         {"topbar", topbar(80'900'019)}});
}

// The next page of a playlist, as the client gets it for the continuation token: `videos` videos after
// the first page's (the service sends 100) appended to the list, and the token of the page after.
inline std::string served_playlist_continuation(int videos)
{
    std::string items;
    // Numbering begins at 100 whatever was passed to served_playlist, so the two pages join
    // without gap or overlap when the first holds 100 videos. The first item here is vid00000100,
    // shown as "101", with index 100, 5,400 views and a length of "41:40".
    for (int i = 100; i < 100 + videos; ++i) {
        // The first item is 100, not 0, so the separator test has to compare with that number and
        // change with the loop's start.
        if (i != 100) items += ',';
        items += served_playlist_video(i);
    }
    // A continuation carries no header, metadata or top bar, just an action that adds items to the
    // list named by targetId, which must equal the one in served_playlist. Its token takes another
    // seed than the first page's. At least one video is expected here too, because of the comma
    // after $items.
    return fill(
        R"({"responseContext":$context,"onResponseReceivedActions":[{"clickTrackingParams":"$tp1","appendContinuationItemsAction":{"continuationItems":[$items,{"continuationItemRenderer":{"trigger":"CONTINUATION_TRIGGER_ON_ITEM_SHOWN","continuationEndpoint":{"clickTrackingParams":"$tp2","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/browse"}},"continuationCommand":{"token":"4qmFsgJhEiRWTFBMcnVzdBoU$token","request":"CONTINUATION_REQUEST_TYPE_BROWSE"}}}}],"targetId":"PLrust"}}],"trackingParams":"$tp3"})",
        {{"context", response_context("browse", "VLPLrust", 5754, 82)},
         {"items", items},
         {"tp1", item_tracking(80'900'101)},
         {"tp2", tracking(80'900'102)},
         {"token", token(80'900'103, 110)},
         {"tp3", tracking(80'900'104)}});
}

} // namespace served_replies
