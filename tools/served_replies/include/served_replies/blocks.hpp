/*
 * Builds fragments of JSON as strings from made-up video facts and a numeric seed. video_facts
 * formats the texts; the block functions put them into fixed templates through fill, with tracking
 * and token supplying the seeded fields. Larger blocks nest smaller ones: a menu holds a watch
 * command, which holds an onesie URL. The menu, overlay and thumbnail blocks add different offsets
 * to the seed, so a caller can hand them the same one. Nothing is parsed here, so JSON passed in
 * must already be well formed.
 */
#pragma once

// The blocks the service's web replies carry around every video and channel: endpoints with
// their command metadata, the onesie start-up URL, item menus, thumbnail overlays and avatars.
// The decoders read none of them; they are here as the service sends them, at its sizes.

#include "served_replies/fill.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace served_replies {

// The facts of one generated video, the same as the dense benchmark replies give it.
struct VideoFacts {
    // The fields are finished text, not numbers. The templates place them between JSON quotes as
    // they stand, so a replaced field must not bring in unescaped quotes or backslashes.
    std::string id; // "vid00000012"
    std::string title;
    std::string channel;    // display name
    std::string channel_id; // "UCchannel0000000000012"
    std::string handle;     // "channel12", without the @
    std::string published;  // "12 days ago"
    std::string length;     // "12:05"
    std::string length_label;
    std::string views;       // "1,234 views"
    std::string short_views; // "1.2K views"
};

// Groups digits from the right: a comma goes in front of a digit when the digits still to write,
// that one included, are a multiple of three. For 1234567 that happens at i = 1 (6 left) and i = 4
// (3 left), giving "1,234,567". The i != 0 test keeps "123" from becoming ",123". A minus sign
// would count as a digit, so n is expected to be zero or more.
inline std::string thousands(long long n)
{
    std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// One decimal is kept even when it is zero: 1000 gives "1.0K" and 1234 gives "1.2K", while 999
// stays "999". The larger limit is tested first, since a million also passes the thousand test.
inline std::string short_count(long long n)
{
    if (n >= 1'000'000) return fmt::format("{:.1f}M", static_cast<double>(n) / 1e6);
    if (n >= 1'000) return fmt::format("{:.1f}K", static_cast<double>(n) / 1e3);
    return std::to_string(n);
}

// Zero padding keeps ids at a fixed length: i = 12 gives "vid00000012", 11 characters, and a
// channel id is 9 letters plus 13 digits. Seconds are padded in length but not in length_label, so
// 12 and 5 give "12:05" and "12 minutes, 5 seconds". seconds should stay below 60, as nothing
// carries over into minutes.
inline VideoFacts video_facts(int i, int channel, long long views, int minutes, int seconds, int days)
{
    VideoFacts facts;
    facts.id = fmt::format("vid{:08}", i);
    facts.title = fmt::format("Generated video number {} with a fairly long title", i);
    facts.channel = fmt::format("Channel {}", channel);
    facts.channel_id = fmt::format("UCchannel{:013}", channel);
    facts.handle = fmt::format("channel{}", channel);
    facts.published = fmt::format("{} days ago", days);
    facts.length = fmt::format("{}:{:02}", minutes, seconds);
    facts.length_label = fmt::format("{} minutes, {} seconds", minutes, seconds);
    facts.views = thousands(views) + " views";
    facts.short_views = short_count(views) + " views";
    return facts;
}

// The start-up URL of the onesie config that every watch endpoint carries.
inline std::string onesie_url(std::uint64_t seed)
{
    // The multiplication wraps modulo 2^64. The factor is odd, so different seeds never give the
    // same id, and 16 padded hex digits keep the URL at one length. Seed 0 gives sixteen zeros.
    return fill("https://rr4---sn-q4fl6nds.example.test/"
                "initplayback?source=youtube&oeis=1&c=WEB&oad=3200&ovd=3200&oaad=11000&oavd=11000&ocs=700&oewis=1&"
                "oputc=1&ofpcc=1&siu=1&msp=1&odepv=1&id=$hex&ip=0.0.0.0&initcwndbps=2113750&mt=1734220145&oweuc=&"
                "pxtags=Cg4KAnR4EggyNDQ0NzU4Mw&rxtags=Cg4KAnR4EggyNDQ0NzU4Mg%2CCg4KAnR4EggyNDQ0NzU4Mw",
                {{"hex", fmt::format("{:016x}", seed * 0x9E3779B97F4A7C15ULL)}});
}

// A channel's browse command, as bylines, avatars and titles link to it.
inline std::string browse_command(const VideoFacts& v, std::uint64_t seed)
{
    // The handle goes in without its @, which the template writes itself. Only handle and
    // channel_id are read from v, so with one seed the facts of any video of the channel give the
    // same link.
    return fill(
        R"({"clickTrackingParams":"$tp","commandMetadata":{"webCommandMetadata":{"url":"/@$handle","webPageType":"WEB_PAGE_TYPE_CHANNEL","rootVe":3611,"apiUrl":"/youtubei/v1/browse"}},"browseEndpoint":{"browseId":"$channel_id","canonicalBaseUrl":"/@$handle"}})",
        {{"tp", tracking(seed)}, {"handle", v.handle}, {"channel_id", v.channel_id}});
}

// A watch command with its player params and onesie config; `extra` goes into the endpoint
// (a playlist and index, or the inline player's URL params).
inline std::string watch_command(std::string_view id, std::uint64_t seed, std::string_view extra = {})
{
    // Made once because it appears twice, in the page URL and as playerParams, and the two must
    // match.
    std::string pp = token(seed + 7, 36, true);
    // extra lands directly after the videoId member, so it must be empty or start with a comma,
    // and have none at its end, as in ,"playlistId":"PLrust","index":3.
    return fill(
        R"({"clickTrackingParams":"$tp","commandMetadata":{"webCommandMetadata":{"url":"/watch?v=$id&pp=$pp","webPageType":"WEB_PAGE_TYPE_WATCH","rootVe":3832}},"watchEndpoint":{"videoId":"$id"$extra,"params":"qgcCCAE%3D","playerParams":"$pp","watchEndpointSupportedOnesieConfig":{"html5PlaybackOnesieConfig":{"commonConfig":{"url":"$url"}}}}})",
        {{"tp", tracking(seed)}, {"id", id}, {"pp", pp}, {"extra", extra}, {"url", onesie_url(seed)}});
}

// The sign-in detour a signed-out viewer's like, subscribe or save buttons take.
inline std::string sign_in_command(std::string_view next, std::uint64_t seed)
{
    // next is inserted without quotes and so must be a complete JSON value, such as the endpoint
    // object to run after signing in. The next parameter inside the login URL is fixed text and
    // does not follow it.
    return fill(
        R"({"clickTrackingParams":"$tp","commandMetadata":{"webCommandMetadata":{"url":"https://accounts.example.test/ServiceLogin?service=youtube&uilel=3&passive=true&continue=https%3A%2F%2Fwww.example.test%2Fsignin%3Faction_handle_signin%3Dtrue%26app%3Ddesktop%26hl%3Den%26next%3D%252F&hl=en","webPageType":"WEB_PAGE_TYPE_UNKNOWN","rootVe":83769}},"signInEndpoint":{"nextEndpoint":$next,"continueAction":"$action"}})",
        {{"tp", tracking(seed)}, {"next", next}, {"action", token(seed + 3, 172)}});
}

// The three-dot menu of a video tile: add to queue, download, share.
inline std::string video_menu(std::string_view id, std::uint64_t seed)
{
    // The queue and download entries each repeat one tracking value at all their levels. The
    // nested watch command is filled by its own call, so its $tp, $id and $url are settled before
    // the text enters the menu.
    return fill(
        R"({"menuRenderer":{"items":[{"menuServiceItemRenderer":{"text":{"runs":[{"text":"Add to queue"}]},"icon":{"iconType":"ADD_TO_QUEUE_TAIL"},"serviceEndpoint":{"clickTrackingParams":"$tp1","commandMetadata":{"webCommandMetadata":{"sendPost":true}},"signalServiceEndpoint":{"signal":"CLIENT_SIGNAL","actions":[{"clickTrackingParams":"$tp1","addToPlaylistCommand":{"openMiniplayer":true,"videoId":"$id","listType":"PLAYLIST_EDIT_LIST_TYPE_QUEUE","onCreateListCommand":{"clickTrackingParams":"$tp1","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/playlist/create"}},"createPlaylistServiceEndpoint":{"videoIds":["$id"],"params":"CAQ%3D"}},"videoIds":["$id"],"videoCommand":$watch}}]}},"trackingParams":"$tp1"}},{"menuServiceItemDownloadRenderer":{"serviceEndpoint":{"clickTrackingParams":"$tp2","offlineVideoEndpoint":{"videoId":"$id","onAddCommand":{"clickTrackingParams":"$tp2","getDownloadActionCommand":{"videoId":"$id","params":"CAIQAA%3D%3D"}}}},"trackingParams":"$tp2"}},{"menuServiceItemRenderer":{"text":{"runs":[{"text":"Share"}]},"icon":{"iconType":"SHARE"},"serviceEndpoint":{"clickTrackingParams":"$tp3","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/share/get_share_panel"}},"shareEntityServiceEndpoint":{"serializedShareEntity":"$share","commands":[{"clickTrackingParams":"$tp3","openPopupAction":{"popup":{"unifiedSharePanelRenderer":{"trackingParams":"$tp4","showLoadingSpinner":true}},"popupType":"DIALOG","beReused":true}}]}},"trackingParams":"$tp3","hasSeparator":true}}],"trackingParams":"$tp5","accessibility":{"accessibilityData":{"label":"Action menu"}}}})",
        {{"tp1", tracking(seed + 11)},
         {"tp2", tracking(seed + 12)},
         {"tp3", tracking(seed + 13)},
         {"tp4", tracking(seed + 14)},
         {"tp5", tracking(seed + 15)},
         {"id", id},
         {"share", "Cgt" + token(seed + 16, 13) + "%3D"},
         {"watch",
          fill(
              R"({"clickTrackingParams":"$tp","commandMetadata":{"webCommandMetadata":{"url":"/watch?v=$id","webPageType":"WEB_PAGE_TYPE_WATCH","rootVe":3832}},"watchEndpoint":{"videoId":"$id","watchEndpointSupportedOnesieConfig":{"html5PlaybackOnesieConfig":{"commonConfig":{"url":"$url"}}}}})",
              {{"tp", tracking(seed + 17)}, {"id", id}, {"url", onesie_url(seed + 17)}})}});
}

// The length plate, the watch-later and queue toggles, and the now-playing and hover texts.
inline std::string thumbnail_overlays(const VideoFacts& v, std::uint64_t seed)
{
    // Returns a whole array, so the caller inserts it without brackets. The watch-later toggle
    // uses one tracking value for both directions, and length_label is the spoken form of the
    // length on the plate.
    return fill(
        R"([{"thumbnailOverlayTimeStatusRenderer":{"text":{"accessibility":{"accessibilityData":{"label":"$label"}},"simpleText":"$length"},"style":"DEFAULT"}},{"thumbnailOverlayToggleButtonRenderer":{"isToggled":false,"untoggledIcon":{"iconType":"WATCH_LATER"},"toggledIcon":{"iconType":"CHECK"},"untoggledTooltip":"Watch later","toggledTooltip":"Added","untoggledServiceEndpoint":{"clickTrackingParams":"$tp1","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/browse/edit_playlist"}},"playlistEditEndpoint":{"playlistId":"WL","actions":[{"addedVideoId":"$id","action":"ACTION_ADD_VIDEO"}]}},"toggledServiceEndpoint":{"clickTrackingParams":"$tp1","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/browse/edit_playlist"}},"playlistEditEndpoint":{"playlistId":"WL","actions":[{"action":"ACTION_REMOVE_VIDEO_BY_VIDEO_ID","removedVideoId":"$id"}]}},"untoggledAccessibility":{"accessibilityData":{"label":"Watch later"}},"toggledAccessibility":{"accessibilityData":{"label":"Added"}},"trackingParams":"$tp1"}},{"thumbnailOverlayToggleButtonRenderer":{"untoggledIcon":{"iconType":"ADD_TO_QUEUE_TAIL"},"toggledIcon":{"iconType":"PLAYLIST_ADD_CHECK"},"untoggledTooltip":"Add to queue","toggledTooltip":"Added","untoggledServiceEndpoint":{"clickTrackingParams":"$tp2","commandMetadata":{"webCommandMetadata":{"sendPost":true}},"signalServiceEndpoint":{"signal":"CLIENT_SIGNAL","actions":[{"clickTrackingParams":"$tp2","addToPlaylistCommand":{"openMiniplayer":true,"videoId":"$id","listType":"PLAYLIST_EDIT_LIST_TYPE_QUEUE","onCreateListCommand":{"clickTrackingParams":"$tp2","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/playlist/create"}},"createPlaylistServiceEndpoint":{"videoIds":["$id"],"params":"CAQ%3D"}},"videoIds":["$id"]}}]}},"untoggledAccessibility":{"accessibilityData":{"label":"Add to queue"}},"toggledAccessibility":{"accessibilityData":{"label":"Added"}},"trackingParams":"$tp2"}},{"thumbnailOverlayNowPlayingRenderer":{"text":{"runs":[{"text":"Now playing"}]}}},{"thumbnailOverlayLoadingPreviewRenderer":{"text":{"runs":[{"text":"Keep hovering to play"}]}}}])", {{"label", v.length_label}, {"length", v.length}, {"id", v.id}, {"tp1", tracking(seed + 21)}, {"tp2", tracking(seed + 22)}});
}

// Two sizes of a video's still, with the signed size query the service puts on them.
inline std::string video_thumbnails(std::string_view id, std::string_view file, int small_width, int small_height,
                                    int large_width, int large_height, std::uint64_t seed)
{
    // Both entries share id and file. The width and height arguments change only the reported
    // numbers, not the URLs, whose size queries are fixed.
    return fill(
        R"({"thumbnails":[{"url":"https://i.example.test/vi/$id/$file?sqp=-oaymwEcCOgCEMoBSFXyq4qpAw4IARUAAIhCGAFwAcABBg==&rs=AOn4CL$rs1","width":$sw,"height":$sh},{"url":"https://i.example.test/vi/$id/$file?sqp=-oaymwEcCNACELwBSFXyq4qpAw4IARUAAIhCGAFwAcABBg==&rs=AOn4CL$rs2","width":$lw,"height":$lh}]})",
        {{"id", id},
         {"file", file},
         {"rs1", token(seed + 31, 26, true)},
         {"rs2", token(seed + 32, 26, true)},
         {"sw", std::to_string(small_width)},
         {"sh", std::to_string(small_height)},
         {"lw", std::to_string(large_width)},
         {"lh", std::to_string(large_height)}});
}

// A channel's avatar URL at `size` pixels.
inline std::string avatar_url(const VideoFacts& v, int size)
{
    // For handle "channel12" and size 88 the last part begins "AIdro_channel12=s88", so one
    // channel keeps one base at every size.
    return fmt::format("https://yt3.example.test/ytc/AIdro_{}=s{}-c-k-c0x00ffffff-no-rj", v.handle, size);
}

// The verified mark on an owner.
inline std::string verified_badge(std::uint64_t seed)
{
    // A single object: a list of badges needs its brackets from the caller.
    return fill(
        R"({"metadataBadgeRenderer":{"icon":{"iconType":"CHECK_CIRCLE_THICK"},"style":"BADGE_STYLE_TYPE_VERIFIED","tooltip":"Verified","trackingParams":"$tp","accessibilityData":{"label":"Verified"}}})",
        {{"tp", tracking(seed + 41)}});
}

// The logging directives view models carry.
inline std::string logging_directives(std::uint64_t seed, std::string_view ve = "")
{
    // ve follows the closed visibility object, so a non-empty one must start with a comma. The
    // default leaves just the two fixed members.
    return fill(R"({"trackingParams":"$tp","visibility":{"types":"12"}$ve})",
                {{"tp", tracking(seed + 51)}, {"ve", ve}});
}

} // namespace served_replies
