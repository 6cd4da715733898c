/*
 * Builds a whole watch-page JSON reply as one string by filling $name placeholders in raw JSON
 * templates with facts worked out from an index. served_watch drives the work: it first renders
 * the repeated parts (lockups, chapters, end screen videos), then the larger sections that embed
 * some of them, and last puts the finished fragments into the page template. Tracking values and
 * tokens are requested by numeric seed, with small offsets added to a base number. The functions
 * share no mutable state; what ties them together is literals that must agree, such as panel ids,
 * entity keys and the 95-second chapter step.
 */
#pragma once

// A watch page (`next` reply) as the web client receives it: the primary and secondary info with
// their view-model buttons, the comment sections, about 20 related lockups, the description,
// comments, chapters and transcript panels, the player overlays (end screen, autoplay, player
// bar with chapters), the framework updates (like state, heat map) and the top bar.

#include "served_replies/blocks.hpp"
#include "served_replies/browse.hpp"
#include "served_replies/comments.hpp"
#include "served_replies/page_frame.hpp"
#include "served_replies/search.hpp"

#include <string>

namespace served_replies {

// Works out the facts of one related video from its index alone, so a lockup or end screen card
// with the same index describes the same video. The second argument to video_facts cycles through
// 0 to 88, the third grows by 3,977 per index, and the last three cycle every 60. Index 1000, for
// example, passes 21, 3,978,000, 41, 40 and 41. The index must not be negative, because C++
// remainders keep the sign and would pass negative values on.
inline VideoFacts related_facts(int i)
{
    // The LL suffix turns the product into long long from the first multiplication, so a large
    // index does not overflow int. The fourth and fifth arguments also fix the running time:
    // end_screen_video repeats the same two expressions to get the length in seconds, so a change
    // here has to be made there as well.
    VideoFacts facts = video_facts(i, i % 89, 1000LL + i * 41LL * 97, i % 60 + 1, i % 60, i % 60 + 1);
    // Only the title is replaced; the rest stays as video_facts returned it. The text ends up
    // inside quoted JSON strings, so it must stay free of bare quotes and backslashes.
    // served_watch spells out this same title for index 0 in its autoplay overlay, so a change of
    // wording has to be made in both places.
    facts.title = fmt::format("Related video number {} with a fairly long title", i);
    return facts;
}

// The sign-in prompt a signed-out viewer's like, dislike and subscribe buttons open.
inline std::string sign_in_modal(const char* title, const char* content, std::uint64_t seed)
{
    // The result is a JSON object, not a quoted string, so callers put it where a command is
    // expected, without quotes around the placeholder. The title and content land between quotes
    // and must already be valid JSON string text; an apostrophe is fine, a double quote is not.
    // The seed itself gives the tracking value, which is used twice, and seed + 1 goes to the
    // sign-in command, whose endpoint names the video being watched.
    return fill(
        R"({"clickTrackingParams":"$tp","modalEndpoint":{"modal":{"modalWithTitleAndButtonRenderer":{"title":{"simpleText":"$title"},"content":{"simpleText":"$content"},"button":{"buttonRenderer":{"style":"STYLE_MONO_TONAL","size":"SIZE_DEFAULT","isDisabled":false,"text":{"simpleText":"Sign in"},"navigationEndpoint":$sign_in,"trackingParams":"$tp"}}}}}})",
        {{"tp", tracking(seed)},
         {"title", title},
         {"content", content},
         {"sign_in", sign_in_command(R"({"watchEndpoint":{"videoId":"vid00000001"}})", seed + 1)}});
}

// Renders one card of the related column as a complete JSON object without a trailing comma;
// served_watch adds the separator. The nested commands (watch later, add to queue, the menu sheet,
// the watch link) are built first as JSON text and then placed unquoted into the card's template.
// The video id fills the thumbnail addresses, the badge's animation target, the queue command and
// contentId, so they all name the same video.
inline std::string related_lockup(int i)
{
    VideoFacts v = related_facts(i);
    // The cast comes before the multiplication so that the product is computed in 64 bits. Cards
    // are 1000 seeds apart, which leaves room for the offsets up to 10 added below without
    // reaching the next card: card 2 starts at 90,002,000 and card 3 at 90,003,000. Index 5000
    // would reach 95,000,000, where the seeds of watch_description begin.
    std::uint64_t seed = static_cast<std::uint64_t>(i) * 1000 + 90'000'000;
    std::string browse = browse_command(v, seed + 1);
    // The channel name's length is used twice: as the length of the colour run over the name and
    // as the position right after it, where the check mark is attached. For a name like Channel 0
    // both are 9. size() counts bytes, so this matches character positions only while names are
    // plain ASCII. The bullet in the delimiter stays as a backslash escape, because a raw literal
    // does not translate it; the JSON parser does. The queue command has a fill call of its own,
    // so its $tp is separate from the card's $tp1 to $tp3.
    return fill(
        R"({"lockupViewModel":{"contentImage":{"thumbnailViewModel":{"image":{"sources":[{"url":"https://i.example.test/vi/$id/hqdefault.jpg?sqp=-oaymwEmCKgBEF5IWvKriqkDGQgBFQAAiEIYAdgBAeIBCggYEAIYBjgBQAE=&rs=AOn4CL$rs1","width":168,"height":94},{"url":"https://i.example.test/vi/$id/hqdefault.jpg?sqp=-oaymwEnCNACELwBSFryq4qpAxkIARUAAIhCGAHYAQHiAQoIGBACGAY4AUAB&rs=AOn4CL$rs2","width":336,"height":188}]},"overlays":[{"thumbnailOverlayBadgeViewModel":{"thumbnailBadges":[{"thumbnailBadgeViewModel":{"text":"$length","badgeStyle":"THUMBNAIL_OVERLAY_BADGE_STYLE_DEFAULT","animationActivationTargetId":"$id","animationActivationEntityKey":"Eh8veW91dHViZS9hcHAvd2F0Y2gvcGxheWVyX3N0YXRlIMMCKAE%3D","lottieData":{"url":"https://www.example.test/s/desktop/28b0985e/img/lottie/audio_track_playing.json","settings":{"loop":true,"autoplay":true}},"animatedText":"Now playing","animationActivationEntitySelectorType":"THUMBNAIL_BADGE_ANIMATION_ENTITY_SELECTOR_TYPE_PLAYER_STATE","rendererContext":{"accessibilityContext":{"label":"$label"}}}}],"position":"THUMBNAIL_OVERLAY_BADGE_POSITION_BOTTOM_END"}},{"thumbnailHoverOverlayToggleActionsViewModel":{"buttons":[{"toggleButtonViewModel":{"defaultButtonViewModel":{"buttonViewModel":{"iconName":"WATCH_LATER","onTap":{"innertubeCommand":$later},"accessibilityText":"Watch later","style":"BUTTON_VIEW_MODEL_STYLE_OVERLAY","trackingParams":"$tp1","type":"BUTTON_VIEW_MODEL_TYPE_TONAL","buttonSize":"BUTTON_VIEW_MODEL_SIZE_DEFAULT","state":"BUTTON_VIEW_MODEL_STATE_ACTIVE"}},"toggledButtonViewModel":{"buttonViewModel":{"iconName":"CHECK","accessibilityText":"Added","style":"BUTTON_VIEW_MODEL_STYLE_OVERLAY","trackingParams":"$tp1","type":"BUTTON_VIEW_MODEL_TYPE_TONAL","buttonSize":"BUTTON_VIEW_MODEL_SIZE_DEFAULT","state":"BUTTON_VIEW_MODEL_STATE_ACTIVE"}},"isToggled":false,"trackingParams":"$tp1"}},{"toggleButtonViewModel":{"defaultButtonViewModel":{"buttonViewModel":{"iconName":"ADD_TO_QUEUE_TAIL","onTap":{"innertubeCommand":$queue},"accessibilityText":"Add to queue","style":"BUTTON_VIEW_MODEL_STYLE_OVERLAY","trackingParams":"$tp2","type":"BUTTON_VIEW_MODEL_TYPE_TONAL","buttonSize":"BUTTON_VIEW_MODEL_SIZE_DEFAULT","state":"BUTTON_VIEW_MODEL_STATE_ACTIVE"}},"toggledButtonViewModel":{"buttonViewModel":{"iconName":"PLAYLIST_ADD_CHECK","accessibilityText":"Added","style":"BUTTON_VIEW_MODEL_STYLE_OVERLAY","trackingParams":"$tp2","type":"BUTTON_VIEW_MODEL_TYPE_TONAL","buttonSize":"BUTTON_VIEW_MODEL_SIZE_DEFAULT","state":"BUTTON_VIEW_MODEL_STATE_ACTIVE"}},"isToggled":false,"trackingParams":"$tp2"}}]}}]}},"metadata":{"lockupMetadataViewModel":{"title":{"content":"$title"},"metadata":{"contentMetadataViewModel":{"metadataRows":[{"metadataParts":[{"text":{"content":"$channel","styleRuns":[{"startIndex":0,"length":$name_length,"styleRunExtensions":{"styleRunColorMapExtension":{"colorMap":[{"key":"USER_INTERFACE_THEME_DARK","value":4289374890},{"key":"USER_INTERFACE_THEME_LIGHT","value":4284506208}]}}}],"attachmentRuns":[{"startIndex":$name_length,"length":0,"element":{"type":{"imageType":{"image":{"sources":[{"clientResource":{"imageName":"CHECK_CIRCLE_FILLED"},"width":14,"height":14}]}}},"properties":{"layoutProperties":{"height":{"value":14,"unit":"DIMENSION_UNIT_POINT"},"width":{"value":14,"unit":"DIMENSION_UNIT_POINT"},"margin":{"left":{"value":4,"unit":"DIMENSION_UNIT_POINT"}}}}},"alignment":"ALIGNMENT_VERTICAL_CENTER"}]}}]},{"metadataParts":[{"text":{"content":"$short_views"}},{"text":{"content":"$published"}}]}],"delimiter":" \u2022 "}},"menuButton":{"buttonViewModel":{"iconName":"MORE_VERT","onTap":{"innertubeCommand":$sheet},"accessibilityText":"More actions","style":"BUTTON_VIEW_MODEL_STYLE_MONO","trackingParams":"$tp3","type":"BUTTON_VIEW_MODEL_TYPE_TEXT","buttonSize":"BUTTON_VIEW_MODEL_SIZE_DEFAULT","state":"BUTTON_VIEW_MODEL_STATE_ACTIVE"}}}},"contentId":"$id","contentType":"LOCKUP_CONTENT_TYPE_VIDEO","rendererContext":{"loggingContext":{"loggingDirectives":$log},"accessibilityContext":{"label":"$title $label"},"commandContext":{"onTap":{"innertubeCommand":$watch}}}}})",
        {{"id", v.id},
         {"title", v.title},
         {"channel", v.channel},
         {"name_length", std::to_string(v.channel.size())},
         {"short_views", v.short_views},
         {"published", v.published},
         {"length", v.length},
         {"label", v.length_label},
         {"rs1", token(seed + 2, 26, true)},
         {"rs2", token(seed + 3, 26, true)},
         {"later", sign_in_command(R"({"watchEndpoint":{"videoId":"vid00000001"}})", seed + 4)},
         {"queue",
          fill(
              R"({"clickTrackingParams":"$tp","commandMetadata":{"webCommandMetadata":{"sendPost":true}},"signalServiceEndpoint":{"signal":"CLIENT_SIGNAL","actions":[{"clickTrackingParams":"$tp","addToPlaylistCommand":{"openMiniplayer":false,"openListPanel":true,"videoId":"$id","listType":"PLAYLIST_EDIT_LIST_TYPE_QUEUE","onCreateListCommand":{"clickTrackingParams":"$tp","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/playlist/create"}},"createPlaylistServiceEndpoint":{"videoIds":["$id"],"params":"CAQ%3D"}},"videoIds":["$id"]}}]}})",
              {{"tp", tracking(seed + 5)}, {"id", v.id}})},
         {"tp1", tracking(seed + 6)},
         {"tp2", tracking(seed + 7)},
         {"tp3", tracking(seed + 8)},
         {"sheet", menu_sheet(v.id, seed)},
         {"log", logging_directives(seed + 9, R"(,"clientVeSpec":{"uiType":66436,"veCounter":31})")},
         {"watch", watch_command(v.id, seed + 10, R"(,"nofollow":true)")}});
}

// Renders one chapter entry, starting at c times 95 seconds. Chapter 3 starts at 285 seconds,
// which gives the time 4:45, the link parameter 285s, the thumbnail number 285000 and the spoken
// label "4 minutes, 45 seconds". Minutes are not carried into hours, so chapter 38, at 3,610
// seconds, would read 60:10. The chapter step is written out again in served_watch for the player
// bar, and both must change together.
inline std::string chapter_item(int c, std::uint64_t seed)
{
    // The names $t, $time and $tp share a beginning, so this template depends on fill matching a
    // whole name and not just its first letters. The repeat-state key ends in the chapter number,
    // which is what makes it differ from chapter to chapter. Seeds from seed + c serve the
    // thumbnail and the onesie address, and those from seed + 50 + c the tracking value, so the
    // two groups stay apart as long as there are no more than 50 chapters.
    return fill(
        R"({"macroMarkersListItemRenderer":{"title":{"simpleText":"Chapter $c: a topic worth a heading"},"timeDescription":{"simpleText":"$time"},"thumbnail":{"thumbnails":[{"url":"https://i.example.test/vi/vid00000001/hqdefault_$ms.jpg?sqp=-oaymwEmCKgBEF5IWvKriqkDGQgBFQAAiEIYAdgBAeIBCggYEAIYBjgBQAE=&rs=AOn4CL$rs","width":168,"height":94}]},"onTap":{"clickTrackingParams":"$tp","commandMetadata":{"webCommandMetadata":{"url":"/watch?v=vid00000001&t=$t","webPageType":"WEB_PAGE_TYPE_WATCH","rootVe":3832}},"watchEndpoint":{"videoId":"vid00000001","startTimeSeconds":$seconds,"watchEndpointSupportedOnesieConfig":{"html5PlaybackOnesieConfig":{"commonConfig":{"url":"$url"}}}}},"trackingParams":"$tp","shareButton":{"buttonRenderer":{"style":"STYLE_DEFAULT","size":"SIZE_DEFAULT","isDisabled":false,"icon":{"iconType":"SHARE"},"trackingParams":"$tp","accessibilityData":{"accessibilityData":{"label":"Share"}}}},"repeatButton":{"toggleButtonRenderer":{"style":{"styleType":"STYLE_DEFAULT"},"isToggled":false,"isDisabled":false,"defaultIcon":{"iconType":"REPEAT"},"trackingParams":"$tp","toggledStyle":{"styleType":"STYLE_DEFAULT_ACTIVE"},"defaultTooltip":"Repeat","toggledTooltip":"Repeat"}},"macroMarkerRepeatStateEntityKey":"Egt2aWQwMDAwMDAwMSD$c","endRepeatCommand":{"clickTrackingParams":"$tp","commandExecutorCommand":{"commands":[{"clickTrackingParams":"$tp","repeatChapterCommand":{"repeat":"REPEAT_CHAPTER_TYPE_DISABLE_REPEAT"}}]}},"lightColorPalette":{"section2Color":2105376,"section4Color":2105376},"darkColorPalette":{"section2Color":15132390,"section4Color":15132390},"timeDescriptionA11yLabel":"$minutes minutes, $rest seconds"}})",
        {{"c", std::to_string(c)},
         {"time", fmt::format("{}:{:02}", c * 95 / 60, c * 95 % 60)},
         {"minutes", std::to_string(c * 95 / 60)},
         {"rest", std::to_string(c * 95 % 60)},
         {"seconds", std::to_string(c * 95)},
         {"t", std::to_string(c * 95) + "s"},
         {"ms", std::to_string(c * 95000)},
         {"rs", token(seed + c, 26, true)},
         {"tp", tracking(seed + 50 + c)},
         {"url", onesie_url(seed + c)}});
}

inline constexpr int served_watch_chapters = 12;

// The description as the secondary info sends it: an attributed text with link ranges.
inline std::string watch_description()
{
    // content collects the visible text and runs the link ranges that point into it. Both grow
    // paragraph by paragraph in the same loop, and the ranges are computed from the current size
    // of content. The function takes no arguments and uses constant seeds, and served_watch calls
    // it twice, for the secondary info and for the description panel, so that both places describe
    // the same text.
    std::string content;
    std::string runs;
    for (int p = 0; p < 8; ++p) {
        // The line ends with a space, so the link starts right after it and the range does not
        // include that space. For paragraph 0 the line is 44 characters long and the link 28, so
        // the first range has startIndex 44 and length 28.
        std::string line = fmt::format("Paragraph {} of the description, with a link ", p);
        std::string link = fmt::format("https://example.test/notes/{}", p);
        // This has to run before content is extended below: at this point content.size() is still
        // where the current paragraph begins, and adding line.size() gives the start of its link.
        // The first argument writes a comma before every run except the first. Braces are doubled
        // because fmt treats a single one as the start or end of a field. The redirect address
        // appears twice in a run, so token is called both times with the same arguments to give
        // the two copies matching values.
        runs += fmt::format(
            R"({}{{"startIndex":{},"length":{},"onTap":{{"innertubeCommand":{{"clickTrackingParams":"{}","commandMetadata":{{"webCommandMetadata":{{"url":"https://www.example.test/redirect?event=video_description&redir_token={}&q={}&v=vid00000001","webPageType":"WEB_PAGE_TYPE_UNKNOWN","rootVe":83769}}}},"urlEndpoint":{{"url":"https://www.example.test/redirect?event=video_description&redir_token={}&q={}&v=vid00000001","target":"TARGET_NEW_WINDOW","nofollow":true}}}}}},"loggingDirectives":{{"trackingParams":"{}","enableDisplayloggerExperiment":true}}}})",
            p == 0 ? "" : ",", content.size() + line.size(), link.size(), tracking(95'000'000 + p),
            token(95'000'100 + p, 120, true), link, token(95'000'100 + p, 120, true), link, tracking(95'000'200 + p));
        // The doubled backslashes put JSON escapes into the text instead of the characters
        // themselves. The JSON parser later turns them into one surrogate pair and a line break; a
        // real line break inside a JSON string would make the reply invalid. The link is appended
        // without any markup, since the run built above is what makes it clickable.
        content += line + link + " \\ud83e\\udd80\\n";
    }
    // Both values are inserted as ready-made JSON text: content goes between quotes and must
    // already be escaped, while runs is a comma-separated list that goes between square brackets.
    // The single style run is fixed at the first 12 characters, which in paragraph 0 is "Paragraph
    // 0" and the space after it, so it needs checking if the opening words change.
    return fill(
        R"({"content":"$content","commandRuns":[$runs],"styleRuns":[{"startIndex":0,"length":12,"styleRunExtensions":{"styleRunColorMapExtension":{"colorMap":[{"key":"USER_INTERFACE_THEME_DARK","value":4294967295},{"key":"USER_INTERFACE_THEME_LIGHT","value":4279440147}]}}}]})",
        {{"content", content}, {"runs", runs}});
}

// Renders one end screen card, without a separator, from the same facts that a lockup with this
// index would show. It uses the older renderer form, where most texts carry a separate
// accessibility label, so the title, view count and length are each written more than once. The
// channel link, watch link and thumbnail list arrive as finished JSON and go in without quotes.
inline std::string end_screen_video(int i)
{
    VideoFacts v = related_facts(i);
    // The index is widened to 64 bits before it is multiplied. A step of 1000 between cards leaves
    // ample room for the offsets 0 to 3 used below.
    std::uint64_t seed = static_cast<std::uint64_t>(i) * 1000 + 97'000'000;
    // The length in seconds is worked out again here from the index, and has to follow the minute
    // and second expressions in related_facts, or lengthInSeconds would disagree with the printed
    // length. For index 1000 the remainder is 40, so the result is 41 * 60 + 40 = 2,500 seconds,
    // or 41:40.
    return fill(
        R"({"endScreenVideoRenderer":{"videoId":"$id","thumbnail":$thumbs,"title":{"accessibility":{"accessibilityData":{"label":"$title by $channel $views $published $label"}},"simpleText":"$title"},"shortBylineText":{"runs":[{"text":"$channel","navigationEndpoint":$browse}]},"lengthText":{"accessibility":{"accessibilityData":{"label":"$label"}},"simpleText":"$length"},"lengthInSeconds":$seconds,"navigationEndpoint":$watch,"trackingParams":"$tp","shortViewCountText":{"accessibility":{"accessibilityData":{"label":"$short_views"}},"simpleText":"$short_views"},"publishedTimeText":{"simpleText":"$published"},"thumbnailOverlays":[{"thumbnailOverlayTimeStatusRenderer":{"text":{"accessibility":{"accessibilityData":{"label":"$label"}},"simpleText":"$length"},"style":"DEFAULT"}},{"thumbnailOverlayNowPlayingRenderer":{"text":{"runs":[{"text":"Now playing"}]}}}]}})",
        {{"id", v.id},
         {"title", v.title},
         {"channel", v.channel},
         {"views", v.views},
         {"short_views", v.short_views},
         {"published", v.published},
         {"label", v.length_label},
         {"length", v.length},
         {"seconds", std::to_string((i % 60 + 1) * 60 + i % 60)},
         {"thumbs", video_thumbnails(v.id, "hqdefault.jpg", 168, 94, 336, 188, seed)},
         {"browse", browse_command(v, seed + 1)},
         {"watch", watch_command(v.id, seed + 2)},
         {"tp", tracking(seed + 3)}});
}

// Produces the heat map as 100 markers laid end to end, each 11,400 ms long. The last one starts
// at 1,128,600 ms and ends at 1,140,000 ms, which is also where the twelfth chapter ends. The
// result is a bare list that served_watch places between square brackets. The "Most replayed"
// decoration is written as fixed times in the page template and not computed from these markers,
// so it does not follow a change made here.
inline std::string heat_markers()
{
    std::string markers;
    for (int m = 0; m < 100; ++m) {
        if (m != 0) markers += ',';
        // Multiplying by 37 and taking the remainder by 90 scatters the heights without a random
        // source. Markers 0 to 3 give remainders 0, 37, 74 and 21, so scores of about 0.10, 0.47,
        // 0.84 and 0.31. Every score lies between 0.10 and 0.99, and because 37 and 90 share no
        // factor, the values repeat only from marker 90 on. fmt writes the decimal point as a dot
        // whatever the locale, which JSON requires. The times are quoted strings, while the score
        // is a plain number.
        markers += fmt::format(R"({{"startMillis":"{}","durationMillis":"11400","intensityScoreNormalized":{}}})",
                               m * 11400, 0.1 + static_cast<double>((m * 37) % 90) / 100.0);
    }
    return markers;
}

// A watch page with `related` related lockups (the service sends about 20).
inline std::string served_watch(int related)
{
    // Each lockup here is followed by a comma, the last one included, because the page template
    // puts a continuation item directly after $lockups in the same array. With related at zero or
    // below the string stays empty and the array holds just that continuation item, which is still
    // valid JSON. Moving $lockups to the end of an array would leave a stray comma.
    std::string lockups;
    for (int i = 0; i < related; ++i) {
        lockups += related_lockup(i);
        lockups += ',';
    }
    // chapters holds the full list entries and is used in two places, the card row of the
    // description panel and the chapters panel. bar_chapters holds the short form for the player
    // bar. One loop fills both, so entry c means the same chapter in each.
    std::string chapters;
    std::string bar_chapters;
    for (int c = 0; c < served_watch_chapters; ++c) {
        // Unlike the lockups, these lists stand alone between square brackets, so the comma goes
        // before every entry but the first and none is left at the end. The end screen loop below
        // follows the same rule.
        if (c != 0) {
            chapters += ',';
            bar_chapters += ',';
        }
        chapters += chapter_item(c, 96'000'000);
        // The start time must equal the one in chapter_item, c times 95 seconds, here in
        // milliseconds: chapter 2 starts at 190,000. When playback enters the chapter, the command
        // marks item c of the panel with this target id, so the id has to match the one in
        // chapters_panel and the entries there have to stay in this order. The heading is also
        // written out in both templates and should read the same.
        bar_chapters += fill(
            R"({"chapterRenderer":{"title":{"simpleText":"Chapter $c: a topic worth a heading"},"timeRangeStartMillis":$ms,"onActiveCommand":{"clickTrackingParams":"$tp","setActivePanelItemAction":{"panelTargetId":"engagement-panel-macro-markers-description-chapters","itemIndex":$c}},"thumbnail":{"thumbnails":[{"url":"https://i.example.test/vi/vid00000001/hqdefault_$ms.jpg","width":168,"height":94},{"url":"https://i.example.test/vi/vid00000001/hqdefault_$ms.jpg?sqp=-oaymwEnCNACELwBSFryq4qpAxkIARUAAIhCGAHYAQHiAQoIGBACGAY4AUAB","width":336,"height":188}]}}})",
            {{"c", std::to_string(c)}, {"ms", std::to_string(c * 95000)}, {"tp", tracking(96'100'000 + c)}});
    }
    std::string end_screen;
    for (int e = 0; e < 12; ++e) {
        if (e != 0) end_screen += ',';
        // Indexes from 1000 up keep the end screen videos different from those of the related
        // column, whose indexes start at 0, as long as related is at most 1000.
        end_screen += end_screen_video(1000 + e);
    }
    // This record is used only to build the channel link below. The title, view count and channel
    // name shown on the page are written as literals in the templates that follow, so changing the
    // arguments here does not change what the page displays; those literals have to be edited
    // along with it.
    VideoFacts owner = ferris_video(1, 1'234'567, "Borrowing, explained: the rules and why they hold");
    // Built once and inserted wherever the page links to the channel: on the owner's name and
    // avatar in the secondary info, and in the header, buttons and info card of the description
    // panel. All those links therefore carry identical tracking values.
    std::string owner_browse = browse_command(owner, 98'000'001);
    // The like button opens the same sign-in modal in its default and its toggled state, and the
    // save modal serves both the menu entry and the top-level button. Toggling is disabled and the
    // like status is INDIFFERENT, which fits a viewer who is not signed in. That status appears
    // again under the same entity key in the framework updates at the end of the page, so the two
    // have to agree. The count is written as 48K on the button and as 48,213 in its accessibility
    // text, and the description panel repeats both forms.
    std::string primary = fill(
        R"({"videoPrimaryInfoRenderer":{"title":{"runs":[{"text":"Borrowing, explained: the rules and why they hold"}]},"viewCount":{"videoViewCountRenderer":{"viewCount":{"simpleText":"1,234,567 views"},"shortViewCount":{"simpleText":"1.2M views"},"originalViewCount":"0"}},"videoActions":{"menuRenderer":{"items":[{"menuNavigationItemRenderer":{"text":{"runs":[{"text":"Report"}]},"icon":{"iconType":"FLAG"},"navigationEndpoint":$report,"trackingParams":"$tp1"}}],"trackingParams":"$tp1","topLevelButtons":[{"segmentedLikeDislikeButtonViewModel":{"likeButtonViewModel":{"likeButtonViewModel":{"toggleButtonViewModel":{"toggleButtonViewModel":{"defaultButtonViewModel":{"buttonViewModel":{"iconName":"LIKE","title":"48K","onTap":{"serialCommand":{"commands":[{"logGwsEvent":{"eventType":"WATCH_LIKE"}},{"innertubeCommand":$like_modal}]}},"accessibilityText":"like this video along with 48,213 other people","style":"BUTTON_VIEW_MODEL_STYLE_MONO","trackingParams":"$tp2","isFullWidth":false,"type":"BUTTON_VIEW_MODEL_TYPE_TONAL","buttonSize":"BUTTON_VIEW_MODEL_SIZE_DEFAULT","accessibilityId":"id.video.like.button","tooltip":"I like this"}},"toggledButtonViewModel":{"buttonViewModel":{"iconName":"LIKE","title":"48K","onTap":{"serialCommand":{"commands":[{"logGwsEvent":{"eventType":"WATCH_UNLIKE"}},{"innertubeCommand":$like_modal}]}},"accessibilityText":"like this video along with 48,213 other people","style":"BUTTON_VIEW_MODEL_STYLE_MONO","trackingParams":"$tp2","isFullWidth":false,"type":"BUTTON_VIEW_MODEL_TYPE_TONAL","buttonSize":"BUTTON_VIEW_MODEL_SIZE_DEFAULT","accessibilityId":"id.video.like.button","tooltip":"Unlike"}},"identifier":"watch-like","trackingParams":"$tp2","isTogglingDisabled":true}},"likeStatusEntityKey":"Egt2aWQwMDAwMDAwMSA-KAE%3D","likeStatusEntity":{"key":"Egt2aWQwMDAwMDAwMSA-KAE%3D","likeStatus":"INDIFFERENT"}}},"dislikeButtonViewModel":{"dislikeButtonViewModel":{"toggleButtonViewModel":{"toggleButtonViewModel":{"defaultButtonViewModel":{"buttonViewModel":{"iconName":"DISLIKE","title":"","onTap":{"serialCommand":{"commands":[{"logGwsEvent":{"eventType":"WATCH_DISLIKE"}},{"innertubeCommand":$dislike_modal}]}},"accessibilityText":"Dislike this video","style":"BUTTON_VIEW_MODEL_STYLE_MONO","trackingParams":"$tp3","isFullWidth":false,"type":"BUTTON_VIEW_MODEL_TYPE_TONAL","buttonSize":"BUTTON_VIEW_MODEL_SIZE_DEFAULT","accessibilityId":"id.video.dislike.button","tooltip":"I dislike this"}},"toggledButtonViewModel":{"buttonViewModel":{"iconName":"DISLIKE","title":"","accessibilityText":"Dislike this video","style":"BUTTON_VIEW_MODEL_STYLE_MONO","trackingParams":"$tp3","isFullWidth":false,"type":"BUTTON_VIEW_MODEL_TYPE_TONAL","buttonSize":"BUTTON_VIEW_MODEL_SIZE_DEFAULT","accessibilityId":"id.video.dislike.button","tooltip":"I dislike this"}},"trackingParams":"$tp3","isTogglingDisabled":true}},"dislikeEntityKey":"Egt2aWQwMDAwMDAwMSA-KAE%3D"}},"iconType":"LIKE_ICON_TYPE_UNKNOWN","likeCountEntity":{"key":"unset_like_count_entity_key"},"dynamicLikeCountUpdateData":{"updateStatusKey":"like_count_update_status_key","placeholderLikeCountValuesKey":"like_count_placeholder_values_key","updateDelayLoopId":"like_count_update_delay_loop_id","updateDelaySec":5},"teasersOrderEntityKey":"Egt2aWQwMDAwMDAwMSD8AygB"}},{"buttonViewModel":{"iconName":"SHARE","title":"Share","onTap":{"serialCommand":{"commands":[{"innertubeCommand":{"clickTrackingParams":"$tp4","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/share/get_share_panel"}},"shareEntityServiceEndpoint":{"serializedShareEntity":"CgtWaWQwMDAwMDAwMQ%3D%3D","commands":[{"clickTrackingParams":"$tp4","openPopupAction":{"popup":{"unifiedSharePanelRenderer":{"trackingParams":"$tp4","showLoadingSpinner":true}},"popupType":"DIALOG","beReused":true}}]}}}]}},"accessibilityText":"Share","style":"BUTTON_VIEW_MODEL_STYLE_MONO","trackingParams":"$tp4","isFullWidth":false,"type":"BUTTON_VIEW_MODEL_TYPE_TONAL","buttonSize":"BUTTON_VIEW_MODEL_SIZE_DEFAULT","state":"BUTTON_VIEW_MODEL_STATE_ACTIVE","accessibilityId":"id.video.share.button","tooltip":"Share"}}],"accessibility":{"accessibilityData":{"label":"More actions"}},"flexibleItems":[{"menuFlexibleItemRenderer":{"menuItem":{"menuServiceItemRenderer":{"text":{"runs":[{"text":"Save"}]},"icon":{"iconType":"PLAYLIST_ADD"},"serviceEndpoint":$save_modal,"trackingParams":"$tp5"}},"topLevelButton":{"buttonViewModel":{"iconName":"PLAYLIST_ADD","title":"Save","onTap":{"innertubeCommand":$save_modal},"accessibilityText":"Save to playlist","style":"BUTTON_VIEW_MODEL_STYLE_MONO","trackingParams":"$tp5","isFullWidth":false,"type":"BUTTON_VIEW_MODEL_TYPE_TONAL","buttonSize":"BUTTON_VIEW_MODEL_SIZE_DEFAULT","state":"BUTTON_VIEW_MODEL_STATE_ACTIVE"}}}}]}},"trackingParams":"$tp6","dateText":{"simpleText":"Mar 3, 2024"},"relativeDateText":{"accessibility":{"accessibilityData":{"label":"9 months ago"}},"simpleText":"9 months ago"}}})",
        {{"report", sign_in_command(R"({"watchEndpoint":{"videoId":"vid00000001"}})", 98'000'010)},
         {"tp1", tracking(98'000'011)},
         {"tp2", tracking(98'000'012)},
         {"tp3", tracking(98'000'013)},
         {"tp4", tracking(98'000'014)},
         {"tp5", tracking(98'000'015)},
         {"tp6", item_tracking(98'000'016)},
         {"like_modal", sign_in_modal("Like this video?", "Sign in to make your opinion count.", 98'000'020)},
         {"dislike_modal", sign_in_modal("Don't like this video?", "Sign in to make your opinion count.", 98'000'030)},
         {"save_modal",
          sign_in_modal("Want to watch this again later?", "Sign in to add this video to a playlist.", 98'000'040)}});
    // The "...more" command first expands the description panel and then scrolls to it, while
    // "Show less" hides it. Both find the panel by its target id, so the id here must match the
    // one in description_panel. The description is a whole JSON object and is inserted without
    // quotes. The subscribe button opens a sign-in modal instead of sending a subscription
    // request.
    std::string secondary = fill(
        R"({"videoSecondaryInfoRenderer":{"owner":{"videoOwnerRenderer":{"thumbnail":{"thumbnails":[{"url":"https://yt3.example.test/ferris=s48-c-k-c0x00ffffff-no-rj","width":48,"height":48},{"url":"https://yt3.example.test/ferris=s88-c-k-c0x00ffffff-no-rj","width":88,"height":88},{"url":"https://yt3.example.test/ferris=s176-c-k-c0x00ffffff-no-rj","width":176,"height":176}]},"title":{"runs":[{"text":"Ferris Talks","navigationEndpoint":$browse}]},"subscriptionButton":{"type":"FREE"},"navigationEndpoint":$browse,"subscriberCountText":{"accessibility":{"accessibilityData":{"label":"98.7 thousand subscribers"}},"simpleText":"98.7K subscribers"},"trackingParams":"$tp1","badges":[$badge]}},"subscribeButton":{"buttonRenderer":{"style":"STYLE_DESTRUCTIVE","size":"SIZE_DEFAULT","isDisabled":false,"text":{"runs":[{"text":"Subscribe"}]},"navigationEndpoint":$subscribe_modal,"trackingParams":"$tp2","targetId":"watch-subscribe"}},"metadataRowContainer":{"metadataRowContainerRenderer":{"collapsedItemCount":0,"trackingParams":"$tp3"}},"showMoreText":{"simpleText":"...more"},"showLessText":{"simpleText":"Show less"},"trackingParams":"$tp3","defaultExpanded":false,"descriptionCollapsedLines":3,"showMoreCommand":{"clickTrackingParams":"$tp3","commandExecutorCommand":{"commands":[{"clickTrackingParams":"$tp3","changeEngagementPanelVisibilityAction":{"targetId":"engagement-panel-structured-description","visibility":"ENGAGEMENT_PANEL_VISIBILITY_EXPANDED"}},{"clickTrackingParams":"$tp3","scrollToEngagementPanelCommand":{"targetId":"engagement-panel-structured-description"}}]}},"showLessCommand":{"clickTrackingParams":"$tp3","changeEngagementPanelVisibilityAction":{"targetId":"engagement-panel-structured-description","visibility":"ENGAGEMENT_PANEL_VISIBILITY_HIDDEN"}},"attributedDescription":$description,"headerRuns":[{"startIndex":0,"length":15,"headerMapping":"ATTRIBUTED_STRING_HEADER_MAPPING_UNSPECIFIED"}]}})",
        {{"browse", owner_browse},
         {"tp1", tracking(98'100'001)},
         {"badge", verified_badge(98'100'002)},
         {"subscribe_modal",
          sign_in_modal("Want to subscribe to this channel?", "Sign in to subscribe to this channel.", 98'100'003)},
         {"tp2", tracking(98'100'004)},
         {"tp3", tracking(98'100'005)},
         {"description", watch_description()}});
    // This fragment is two objects joined by a comma, not a single JSON value, so it is valid only
    // inside an array such as the results list it is placed in. The first is the teaser that opens
    // the comments panel by its target id. The second holds no comments, just a continuation that
    // requests them once the item is shown. Its token is the same literal as in comments_panel, so
    // replace both together.
    std::string comment_sections = fill(
        R"({"itemSectionRenderer":{"contents":[{"commentsEntryPointHeaderRenderer":{"headerText":{"runs":[{"text":"Comments"}]},"onTap":{"clickTrackingParams":"$tp1","commandExecutorCommand":{"commands":[{"clickTrackingParams":"$tp1","changeEngagementPanelVisibilityAction":{"targetId":"engagement-panel-comments-section","visibility":"ENGAGEMENT_PANEL_VISIBILITY_EXPANDED"}},{"clickTrackingParams":"$tp1","scrollToEngagementPanelCommand":{"targetId":"engagement-panel-comments-section"}}]}},"trackingParams":"$tp1","commentCount":{"simpleText":"3.1K"},"contentRenderer":{"commentsEntryPointTeaserRenderer":{"teaserAvatar":{"thumbnails":[{"url":"https://yt3.example.test/ytc/AIdro_viewer1=s48-c-k-c0x00ffffff-no-rj","width":48,"height":48}],"accessibility":{"accessibilityData":{"label":"@viewer1"}}},"teaserContent":{"simpleText":"This explanation finally made ownership click for me"},"trackingParams":"$tp1"}},"targetId":"comments-entry-point-header-identifier"}}],"trackingParams":"$tp1","sectionIdentifier":"comments-entry-point"}},{"itemSectionRenderer":{"contents":[{"continuationItemRenderer":{"trigger":"CONTINUATION_TRIGGER_ON_ITEM_SHOWN","continuationEndpoint":{"clickTrackingParams":"$tp2","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/next"}},"continuationCommand":{"token":"Eg0SC3ZpZDAwMDAwMDAxGAYyJSIRIgt2aWQwMDAwMDAwMTAAeAJCEGNvbW1lbnRzLXNlY3Rpb24%3D","request":"CONTINUATION_REQUEST_TYPE_WATCH_NEXT"}}}}],"trackingParams":"$tp2","sectionIdentifier":"comment-item-section","targetId":"comments-section"}})",
        {{"tp1", tracking(98'200'001)}, {"tp2", tracking(98'200'002)}});
    // The chips are joined by hand into a bare list for the chip cloud's array. "All" is the one
    // chip that passes true, and each chip has its own seed.
    std::string chips =
        search_chip("All", "", true, 98'300'001) + "," + search_chip("From Ferris Talks", "", false, 98'300'002) + "," +
        search_chip("Related", "", false, 98'300'003) + "," + search_chip("Recently uploaded", "", false, 98'300'004);
    // The panel starts hidden and is opened by the commands in the secondary info. It contains a
    // second copy of the description and of the chapter entries, so it relies on the chapter loop
    // having finished. Its "View all" and "Show transcript" buttons open the chapters and
    // transcript panels by target id, so renaming a panel means changing the id here too. The
    // views factoid refers to the entity key that the framework updates fill with the same count,
    // 1,234,567.
    std::string description_panel = fill(
        R"({"engagementPanelSectionListRenderer":{"panelIdentifier":"engagement-panel-structured-description","header":{"engagementPanelTitleHeaderRenderer":{"title":{"runs":[{"text":"Description"}]},"visibilityButton":{"buttonRenderer":{"icon":{"iconType":"CLOSE"},"trackingParams":"$tp","accessibilityData":{"accessibilityData":{"label":"Close"}},"command":{"clickTrackingParams":"$tp","changeEngagementPanelVisibilityAction":{"targetId":"engagement-panel-structured-description","visibility":"ENGAGEMENT_PANEL_VISIBILITY_HIDDEN"}}}},"trackingParams":"$tp"}},"content":{"structuredDescriptionContentRenderer":{"items":[{"videoDescriptionHeaderRenderer":{"title":{"runs":[{"text":"Borrowing, explained: the rules and why they hold"}]},"channel":{"simpleText":"Ferris Talks"},"views":{"simpleText":"1,234,567 views"},"publishDate":{"simpleText":"Mar 3, 2024"},"factoid":[{"factoidRenderer":{"value":{"simpleText":"48K"},"label":{"simpleText":"Likes"},"accessibilityText":"48,213 likes"}},{"viewCountFactoidRenderer":{"viewCountEntityKey":"Egt2aWQwMDAwMDAwMSCuAigB","factoid":{"factoidRenderer":{"value":{"simpleText":"1,234,567"},"label":{"simpleText":"Views"},"accessibilityText":"1,234,567 views"}},"viewCountType":"VIEW_COUNT_FACTOID_TYPE_TOTAL_VIEWS"}},{"factoidRenderer":{"value":{"simpleText":"Mar 3"},"label":{"simpleText":"2024"},"accessibilityText":"Mar 3, 2024"}}],"channelNavigationEndpoint":$browse,"channelThumbnail":{"thumbnails":[{"url":"https://yt3.example.test/ferris=s88-c-k-c0x00ffffff-no-rj","width":88,"height":88}]}}},{"expandableVideoDescriptionBodyRenderer":{"showMoreText":{"simpleText":"Show more"},"showLessText":{"simpleText":"Show less"},"attributedDescriptionBodyText":$description}},{"horizontalCardListRenderer":{"cards":[$chapters],"trackingParams":"$tp","header":{"richListHeaderRenderer":{"title":{"simpleText":"Chapters"},"trackingParams":"$tp","navigationButton":{"buttonRenderer":{"text":{"simpleText":"View all"},"trackingParams":"$tp","command":{"clickTrackingParams":"$tp","changeEngagementPanelVisibilityAction":{"targetId":"engagement-panel-macro-markers-description-chapters","visibility":"ENGAGEMENT_PANEL_VISIBILITY_EXPANDED"}}}}}},"style":{"type":"HORIZONTAL_CARD_LIST_STYLE_TYPE_ENGAGEMENT_PANEL_SECTION"}}},{"videoDescriptionTranscriptSectionRenderer":{"sectionTitle":{"runs":[{"text":"Transcript"}]},"subHeaderText":{"runs":[{"text":"Follow along using the transcript."}]},"primaryButton":{"buttonRenderer":{"style":"STYLE_SUGGESTIVE","size":"SIZE_DEFAULT","text":{"runs":[{"text":"Show transcript"}]},"trackingParams":"$tp","command":{"clickTrackingParams":"$tp","changeEngagementPanelVisibilityAction":{"targetId":"engagement-panel-searchable-transcript","visibility":"ENGAGEMENT_PANEL_VISIBILITY_EXPANDED"}}}},"trackingParams":"$tp"}},{"videoDescriptionInfocardsSectionRenderer":{"sectionTitle":{"simpleText":"Ferris Talks"},"creatorVideosButton":{"buttonRenderer":{"text":{"simpleText":"Videos"},"navigationEndpoint":$browse,"trackingParams":"$tp"}},"creatorAboutButton":{"buttonRenderer":{"text":{"simpleText":"About"},"navigationEndpoint":$browse,"trackingParams":"$tp"}},"sectionSubtitle":{"accessibility":{"accessibilityData":{"label":"98.7 thousand subscribers"}},"simpleText":"98.7K subscribers"},"channelAvatar":{"thumbnails":[{"url":"https://yt3.example.test/ferris=s88-c-k-c0x00ffffff-no-rj"}]},"channelEndpoint":$browse,"trackingParams":"$tp"}}]}},"veType":124975,"targetId":"engagement-panel-structured-description","visibility":"ENGAGEMENT_PANEL_VISIBILITY_HIDDEN","loggingDirectives":$log}})",
        {{"tp", tracking(98'400'001)},
         {"browse", owner_browse},
         {"description", watch_description()},
         {"chapters", chapters},
         {"log", logging_directives(98'400'002)}});
    // Like the section under the video, this panel carries a continuation in place of the
    // comments, which makes the client ask for them when the item is shown. The two sort options
    // go into a submenu array, and "Top" is the one that passes true. The 3.1K in the header is a
    // literal that the teaser in comment_sections also shows.
    std::string comments_panel = fill(
        R"({"engagementPanelSectionListRenderer":{"panelIdentifier":"engagement-panel-comments-section","header":{"engagementPanelTitleHeaderRenderer":{"title":{"runs":[{"text":"Comments"}]},"contextualInfo":{"runs":[{"text":"3.1K"}]},"menu":{"sortFilterSubMenuRenderer":{"subMenuItems":[$top,$newest],"icon":{"iconType":"SORT"},"accessibility":{"accessibilityData":{"label":"Sort comments"}},"trackingParams":"$tp"}},"visibilityButton":{"buttonRenderer":{"icon":{"iconType":"CLOSE"},"trackingParams":"$tp","accessibilityData":{"accessibilityData":{"label":"Close"}},"command":{"clickTrackingParams":"$tp","changeEngagementPanelVisibilityAction":{"targetId":"engagement-panel-comments-section","visibility":"ENGAGEMENT_PANEL_VISIBILITY_HIDDEN"}}}},"trackingParams":"$tp"}},"content":{"sectionListRenderer":{"contents":[{"itemSectionRenderer":{"contents":[{"continuationItemRenderer":{"trigger":"CONTINUATION_TRIGGER_ON_ITEM_SHOWN","continuationEndpoint":{"clickTrackingParams":"$tp","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/next"}},"continuationCommand":{"token":"Eg0SC3ZpZDAwMDAwMDAxGAYyJSIRIgt2aWQwMDAwMDAwMTAAeAJCEGNvbW1lbnRzLXNlY3Rpb24%3D","request":"CONTINUATION_REQUEST_TYPE_WATCH_NEXT"}}}}],"trackingParams":"$tp","sectionIdentifier":"comment-item-section","targetId":"engagement-panel-comments-section"}}],"trackingParams":"$tp"}},"veType":76278,"targetId":"engagement-panel-comments-section","visibility":"ENGAGEMENT_PANEL_VISIBILITY_HIDDEN","loggingDirectives":$log}})",
        {{"tp", tracking(98'500'001)},
         {"top", comments_sort_option("Top", "", true, 98'500'002)},
         {"newest", comments_sort_option("Newest", "", false, 98'500'003)},
         {"log", logging_directives(98'500'004)}});
    // Reuses the chapters string unchanged, so its entries have the same tracking values as the
    // cards in the description panel. An entry's position in this list is what itemIndex in the
    // player bar chapters refers to. The panel's id is also named by those chapters and by the
    // "View all" button.
    std::string chapters_panel = fill(
        R"({"engagementPanelSectionListRenderer":{"panelIdentifier":"engagement-panel-macro-markers-description-chapters","header":{"engagementPanelTitleHeaderRenderer":{"title":{"simpleText":"Chapters"},"visibilityButton":{"buttonRenderer":{"icon":{"iconType":"CLOSE"},"trackingParams":"$tp","accessibilityData":{"accessibilityData":{"label":"Close"}},"command":{"clickTrackingParams":"$tp","changeEngagementPanelVisibilityAction":{"targetId":"engagement-panel-macro-markers-description-chapters","visibility":"ENGAGEMENT_PANEL_VISIBILITY_HIDDEN"}}}},"trackingParams":"$tp"}},"content":{"macroMarkersListRenderer":{"contents":[$chapters],"syncButtonLabel":{"runs":[{"text":"Sync to video time"}]},"trackingParams":"$tp"}},"veType":99999,"targetId":"engagement-panel-macro-markers-description-chapters","visibility":"ENGAGEMENT_PANEL_VISIBILITY_HIDDEN","loggingDirectives":$log}})",
        {{"tp", tracking(98'600'001)}, {"chapters", chapters}, {"log", logging_directives(98'600'002)}});
    // The reply carries no transcript lines. The panel holds a continuation that calls the
    // get_transcript endpoint once it is shown, so a reader of this page finds just the request
    // parameters here.
    std::string transcript_panel = fill(
        R"({"engagementPanelSectionListRenderer":{"panelIdentifier":"engagement-panel-searchable-transcript","header":{"engagementPanelTitleHeaderRenderer":{"title":{"runs":[{"text":"Transcript"}]},"visibilityButton":{"buttonRenderer":{"icon":{"iconType":"CLOSE"},"trackingParams":"$tp","accessibilityData":{"accessibilityData":{"label":"Close transcript"}}}},"trackingParams":"$tp"}},"content":{"continuationItemRenderer":{"trigger":"CONTINUATION_TRIGGER_ON_ITEM_SHOWN","continuationEndpoint":{"clickTrackingParams":"$tp","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/get_transcript"}},"getTranscriptEndpoint":{"params":"CgtWaWQwMDAwMDAwMRISQ2dOaGMzSVNBbVZ1R2dBJTNEGAEqM2VuZ2FnZW1lbnQtcGFuZWwtc2VhcmNoYWJsZS10cmFuc2NyaXB0LXNlYXJjaC1wYW5lbDABOAFAAQ%3D%3D"}}}},"veType":99999,"targetId":"engagement-panel-searchable-transcript","visibility":"ENGAGEMENT_PANEL_VISIBILITY_HIDDEN","loggingDirectives":$log}})",
        {{"tp", tracking(98'700'001)}, {"log", logging_directives(98'700'002)}});
    // The compiler joins the four raw literals into one template. The first three end with the
    // comma that separates top-level members, and the last closes the outer object, so a new
    // member must keep that pattern. $tp1, $tp10 and $tp11 differ only after a shared beginning,
    // so fill has to match whole names. The autoplay overlay repeats the facts of related video 0
    // as literals (title, channel, 1:00, 1 day ago, 1K views) and is sent even when related is 0.
    // The first key in loadMarkersCommand is the key of the heat map entity in the framework
    // updates.
    return fill(
        R"({"responseContext":$context,"contents":{"twoColumnWatchNextResults":{"results":{"results":{"contents":[$primary,$secondary,$comment_sections],"trackingParams":"$tp1"}},"secondaryResults":{"secondaryResults":{"results":[{"relatedChipCloudRenderer":{"content":{"chipCloudRenderer":{"chips":[$chips],"trackingParams":"$tp2","horizontalScrollable":false,"nextButton":{"buttonRenderer":{"style":"STYLE_DEFAULT","size":"SIZE_DEFAULT","isDisabled":false,"icon":{"iconType":"CHEVRON_RIGHT"},"accessibility":{"label":"Next"},"trackingParams":"$tp2"}},"previousButton":{"buttonRenderer":{"style":"STYLE_DEFAULT","size":"SIZE_DEFAULT","isDisabled":false,"icon":{"iconType":"CHEVRON_LEFT"},"accessibility":{"label":"Previous"},"trackingParams":"$tp2"}}}}}},{"itemSectionRenderer":{"contents":[$lockups{"continuationItemRenderer":{"trigger":"CONTINUATION_TRIGGER_ON_ITEM_SHOWN","continuationEndpoint":{"clickTrackingParams":"$tp3","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/next"}},"continuationCommand":{"token":"CBQSExILdmlkMDAwMDAwMDHAAQHIAQEYACqIBjJzNkw2d3pDQkFxX0JBb0Q4ajRBQ2c3Q1Bnc0l0$token","request":"CONTINUATION_REQUEST_TYPE_WATCH_NEXT"}}}}],"trackingParams":"$tp3","sectionIdentifier":"sid-wn-chips","targetId":"watch-next-feed"}}],"trackingParams":"$tp3"}},"autoplay":{"autoplay":{"sets":[{"mode":"NORMAL","autoplayVideo":$autoplay}],"countDownSecs":5,"trackingParams":"$tp4"}}}},"currentVideoEndpoint":$current,"trackingParams":"$tp5",)"
        R"("playerOverlays":{"playerOverlayRenderer":{"endScreen":{"watchNextEndScreenRenderer":{"results":[$end_screen],"title":{"simpleText":"You may also like..."},"trackingParams":"$tp6"}},"autoplay":{"playerOverlayAutoplayRenderer":{"title":{"simpleText":"Up next"},"videoTitle":{"accessibility":{"accessibilityData":{"label":"Related video number 0 with a fairly long title by Channel 0"}},"simpleText":"Related video number 0 with a fairly long title"},"byline":{"runs":[{"text":"Channel 0"}]},"pauseText":{"simpleText":"Autoplay is paused"},"background":{"thumbnails":[{"url":"https://i.example.test/vi/vid00000000/hqdefault.jpg","width":480,"height":360}]},"countDownSecs":8,"cancelButton":{"buttonRenderer":{"style":"STYLE_DEFAULT","size":"SIZE_DEFAULT","isDisabled":false,"text":{"simpleText":"Cancel"},"accessibility":{"label":"Cancel autoplay"},"trackingParams":"$tp7","command":{"clickTrackingParams":"$tp7","getSurveyCommand":{"endpoint":{"watch":{"hack":true}},"action":"SURVEY_TRIGGER_ACTION_AUTOPLAY_CANCEL"}}}},"nextButton":{"buttonRenderer":{"navigationEndpoint":$autoplay,"accessibility":{"label":"Play next video"},"trackingParams":"$tp7"}},"trackingParams":"$tp7","closeButton":{"buttonRenderer":{"style":"STYLE_DEFAULT","size":"SIZE_DEFAULT","isDisabled":false,"icon":{"iconType":"REMOVE"},"accessibility":{"label":"Cancel autoplay"},"trackingParams":"$tp7"}},"thumbnailOverlays":[{"thumbnailOverlayTimeStatusRenderer":{"text":{"simpleText":"1:00"},"style":"DEFAULT"}}],"preferImmediateRedirect":false,"videoId":"vid00000000","publishedTimeText":{"simpleText":"1 day ago"},"webShowNewAutonavCountdown":true,"webShowBigThumbnailEndscreen":false,"shortViewCountText":{"simpleText":"1K views"},"countDownSecsForFullscreen":3}},"shareButton":{"buttonRenderer":{"style":"STYLE_OPACITY","size":"SIZE_DEFAULT","isDisabled":false,"icon":{"iconType":"SHARE"},"navigationEndpoint":{"clickTrackingParams":"$tp8","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/share/get_share_panel"}},"shareEntityServiceEndpoint":{"serializedShareEntity":"CgtWaWQwMDAwMDAwMQ%3D%3D","commands":[{"clickTrackingParams":"$tp8","openPopupAction":{"popup":{"unifiedSharePanelRenderer":{"trackingParams":"$tp8","showLoadingSpinner":true}},"popupType":"DIALOG","beReused":true}}]}},"tooltip":"Share","trackingParams":"$tp8"}},"addToMenu":{"menuRenderer":{"trackingParams":"$tp8"}},"videoDetails":{"playerOverlayVideoDetailsRenderer":{"title":{"simpleText":"Borrowing, explained: the rules and why they hold"},"subtitle":{"runs":[{"text":"Ferris Talks"},{"text":" \u2022 "},{"text":"1.2M views"}]}}},"autonavToggle":{"autoplaySwitchButtonRenderer":{"onEnabledCommand":{"clickTrackingParams":"$tp9","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/account/set_setting"}},"setSettingEndpoint":{"settingItemId":"407","boolValue":true,"settingItemIdForClient":"AUTONAV_FOR_DESKTOP"}},"onDisabledCommand":{"clickTrackingParams":"$tp9","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/account/set_setting"}},"setSettingEndpoint":{"settingItemId":"407","boolValue":false,"settingItemIdForClient":"AUTONAV_FOR_DESKTOP"}},"enabledAccessibilityData":{"accessibilityData":{"label":"Autoplay is on"}},"disabledAccessibilityData":{"accessibilityData":{"label":"Autoplay is off"}},"trackingParams":"$tp9","enabled":true}},"decoratedPlayerBarRenderer":{"decoratedPlayerBarRenderer":{"playerBar":{"multiMarkersPlayerBarRenderer":{"visibleOnLoad":{"key":"DESCRIPTION_CHAPTERS"},"markersMap":[{"key":"DESCRIPTION_CHAPTERS","value":{"chapters":[$bar_chapters],"trackingParams":"$tp10"}}]}}}},"speedmasterUserEdu":{"speedmasterEduViewModel":{"bodyText":{"content":"Speed up by pressing and holding the video"}}}}},)"
        R"("onResponseReceivedEndpoints":[{"clickTrackingParams":"$tp5","loadMarkersCommand":{"entityKeys":["Egt2aWQwMDAwMDAwMSD1AigB","Egt2aWQwMDAwMDAwMSDKAigB"]}}],"engagementPanels":[$description_panel,$comments_panel,$chapters_panel,$transcript_panel],"topbar":$topbar,"pageVisualEffects":[{"cinematicContainerRenderer":{"gradientColorConfig":[{"lightThemeColor":4278190080,"darkThemeColor":2566914048,"startLocation":0},{"lightThemeColor":2936012800,"darkThemeColor":1174405120,"startLocation":0.3},{"lightThemeColor":4278190080,"darkThemeColor":872415232,"startLocation":1}],"presentationStyle":"CINEMATIC_CONTAINER_PRESENTATION_STYLE_DYNAMIC_BLURRED","config":{"lightThemeBackgroundColor":4278190080,"darkThemeBackgroundColor":4278190080,"animationConfig":{"minImageUpdateIntervalMs":5000,"crossfadeDurationMs":5000,"crossfadeStartOffset":1,"maxFrameRate":30},"colorSourceSizeMultiplier":1.4,"applyClientImageBlur":true,"bottomColorSourceHeightMultiplier":0.67,"maxBottomColorSourceHeight":260,"colorSourceWidthMultiplier":1.5,"colorSourceHeightMultiplier":2,"blurStrength":5,"watchFullscreenConfig":{"colorSourceWidthMultiplier":2.3,"colorSourceHeightMultiplier":2.3,"scrimWidthMultiplier":1.5,"scrimCenterStrength":0.4,"scrimEdgeStrength":0.25}}}}],)"
        R"("frameworkUpdates":{"entityBatchUpdate":{"mutations":[{"entityKey":"Egt2aWQwMDAwMDAwMSA-KAE%3D","type":"ENTITY_MUTATION_TYPE_REPLACE","payload":{"likeStatusEntity":{"key":"Egt2aWQwMDAwMDAwMSA-KAE%3D","likeStatus":"INDIFFERENT"}}},{"entityKey":"EhhVQ2ZlcnJpczAwMDAwMDAwMDAwMDAwMCAzKAE%3D","type":"ENTITY_MUTATION_TYPE_REPLACE","payload":{"subscriptionStateEntity":{"key":"EhhVQ2ZlcnJpczAwMDAwMDAwMDAwMDAwMCAzKAE%3D","subscribed":false}}},{"entityKey":"Egt2aWQwMDAwMDAwMSD1AigB","type":"ENTITY_MUTATION_TYPE_REPLACE","payload":{"macroMarkersListEntity":{"key":"Egt2aWQwMDAwMDAwMSD1AigB","externalVideoId":"vid00000001","markersList":{"markerType":"MARKER_TYPE_HEATMAP","markers":[$heat],"markersMetadata":{"heatmapMetadata":{"maxHeightDp":40,"minHeightDp":4,"showHideAnimationDurationMillis":200,"timedMarkerDecorations":[{"visibleTimeRangeStartMillis":1129600,"visibleTimeRangeEndMillis":1152400,"decorationTimeMillis":1140000,"label":{"runs":[{"text":"Most replayed"}]},"icon":"AUTO_AWESOME","trackingParams":"$tp11"}]}},"markersDecoration":{"timedMarkerDecorations":[{"visibleTimeRangeStartMillis":1129600,"visibleTimeRangeEndMillis":1152400,"decorationTimeMillis":1140000,"label":{"runs":[{"text":"Most replayed"}]},"icon":"AUTO_AWESOME","trackingParams":"$tp11"}]}}}}},{"entityKey":"Egt2aWQwMDAwMDAwMSCuAigB","type":"ENTITY_MUTATION_TYPE_REPLACE","payload":{"viewCountEntity":{"key":"Egt2aWQwMDAwMDAwMSCuAigB","viewCount":{"content":"1,234,567 views"},"extraShortViewCount":{"content":"1.2M"},"unlabeledViewCountValue":{"content":"1,234,567"},"viewCountLabel":{"content":"views"},"shortViewCount":{"content":"1.2M views"}}}}],"timestamp":{"seconds":"1734220145","nanos":716834112}}}})",
        {{"context", response_context("watch", "", 3832, 91)},
         {"primary", primary},
         {"secondary", secondary},
         {"comment_sections", comment_sections},
         {"tp1", tracking(98'800'001)},
         {"chips", chips},
         {"tp2", tracking(98'800'002)},
         {"lockups", lockups},
         {"tp3", tracking(98'800'003)},
         {"token", token(98'800'004, 300, true)},
         {"autoplay", watch_command("vid00000000", 98'800'005, R"(,"nofollow":true)")},
         {"tp4", tracking(98'800'006)},
         {"current", watch_command("vid00000001", 98'800'007)},
         {"tp5", item_tracking(98'800'008)},
         {"end_screen", end_screen},
         {"tp6", tracking(98'800'009)},
         {"tp7", tracking(98'800'010)},
         {"tp8", tracking(98'800'011)},
         {"tp9", tracking(98'800'012)},
         {"tp10", tracking(98'800'013)},
         {"bar_chapters", bar_chapters},
         {"description_panel", description_panel},
         {"comments_panel", comments_panel},
         {"chapters_panel", chapters_panel},
         {"transcript_panel", transcript_panel},
         {"topbar", topbar(98'800'014)},
         {"heat", heat_markers()},
         {"tp11", tracking(98'800'015)}});
}

} // namespace served_replies
