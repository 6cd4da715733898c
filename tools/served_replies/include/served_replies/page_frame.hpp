/*
 * Builds, as JSON text, the parts of a reply that do not depend on what the page shows. A page
 * builder asks for the response context and the top bar separately and sets each string as a value
 * in its own template; the context pulls in the experiment ids and the top bar pulls in the
 * shortcuts dialog. The functions keep no state between calls and need no order of calls: what
 * varies comes from arithmetic on the caller's seed, or from helpers given that seed plus a fixed
 * offset. Each template is a raw string whose $name marks are replaced by the values listed after
 * it.
 */
#pragma once

// What every page of the web client's replies carries besides its content: the response
// context with its service tracking params and experiment ids, and the top bar (logo, search
// box with its voice dialog, settings and sign-in buttons, the keyboard shortcuts dialog).

#include "served_replies/fill.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace served_replies {

// The experiment ids the service lists in every reply's GFEEDBACK params.
inline std::string experiment_ids(std::uint64_t seed)
{
    // The list has no brackets or quotes of its own, because the caller sets it inside one quoted
    // string value. With 160 ids of eight digits and 159 commas it is 1439 characters long.
    std::string ids;
    // Everything here is unsigned 64-bit arithmetic, so a large seed wraps around instead of
    // overflowing. The added constant gives seed 0 a nonzero start, 23804281, and the multiplier
    // puts neighbouring seeds 2654435761 apart.
    std::uint64_t state = seed * 2654435761u + 23804281;
    for (int i = 0; i < 160; ++i) {
        // A linear congruential step modulo 2^64: each state follows from the one before it alone,
        // so a seed fixes the whole list and its order. Changing either constant, or stepping once
        // more or less before the first id, changes the ids for every seed.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        if (i != 0) ids += ',';
        // The shift keeps the top 24 bits, since the low bits of such a generator repeat after
        // short periods. That leaves 0 to 16777215, and the remainder maps it to ids from 23800000
        // to 25399999. A shifted value of 5000000, for example, leaves 200000 and gives 24000000.
        // Repeated ids are not filtered out, so the list may hold duplicates.
        ids += std::to_string(23800000 + (state >> 40) % 1600000);
    }
    return ids;
}

// `route` as "search", "watch" or "channel."; `root_ve` the page kind's visual element.
inline std::string response_context(std::string_view route, std::string_view browse_id, int root_ve, std::uint64_t seed)
{
    // An empty `browse_id` is allowed and leaves both browse_id params present with an empty
    // value. `root_ve` goes in without quotes, as a JSON number, while the other values land
    // inside quoted strings and must therefore be legal there. The rid is the seed times an odd
    // constant, wrapped to 64 bits and padded to 16 hex digits, so its width stays the same even
    // for seed 0. The two tokens take seed + 1 and seed + 2, so that they are not drawn from the
    // same number.
    return fill(
        R"({"serviceTrackingParams":[{"service":"GFEEDBACK","params":[{"key":"route","value":"$route"},{"key":"is_casual","value":"false"},{"key":"is_owner","value":"false"},{"key":"is_monetization_enabled","value":"true"},{"key":"num_shelves","value":"1"},{"key":"is_alc_surface","value":"false"},{"key":"browse_id","value":"$browse"},{"key":"browse_id_prefix","value":""},{"key":"logged_in","value":"0"},{"key":"e","value":"$e"}]},{"service":"GOOGLE_HELP","params":[{"key":"browse_id","value":"$browse"},{"key":"browse_id_prefix","value":""}]},{"service":"CSI","params":[{"key":"c","value":"WEB"},{"key":"cver","value":"2.20241211.01.00"},{"key":"yt_li","value":"0"},{"key":"GetBrowse_rid","value":"0x$rid"}]},{"service":"GUIDED_HELP","params":[{"key":"logged_in","value":"0"}]},{"service":"ECATCHER","params":[{"key":"client.version","value":"2.20241211"},{"key":"client.name","value":"WEB"}]}],"maxAgeSeconds":300,"mainAppWebResponseContext":{"loggedOut":true,"trackingParam":"kx_fmPxhoPZR$tparam"},"webResponseContextExtensionData":{"ytConfigData":{"visitorData":"Cgt$visitor%3D%3D","rootVisualElementType":$ve},"hasDecorated":true}})",
        {{"route", route},
         {"browse", browse_id},
         {"e", experiment_ids(seed)},
         {"rid", fmt::format("{:016x}", seed * 0x2545F4914F6CDD1DULL)},
         {"tparam", token(seed + 1, 240, true)},
         {"visitor", token(seed + 2, 45)},
         {"ve", std::to_string(root_ve)}});
}

// The keyboard shortcuts dialog: every section and shortcut the web client lists.
inline std::string hotkey_dialog()
{
    // Holds pointers to string literals only, which lets the tables below be constexpr and static:
    // they are not rebuilt on each call and nothing in them needs freeing.
    struct Shortcut {
        const char* label;
        const char* key;
    };
    // Array order is the order in the dialog. The strings are set between quotes in the JSON
    // below, so a double quote or a backslash in a new entry would have to be written already
    // escaped. The arrow characters are not ASCII and sit in plain narrow literals, so the source
    // and execution character sets decide the bytes that reach the reply.
    static constexpr Shortcut playback[] = {
        {"Toggle play/pause", "k"},
        {"Rewind 10 seconds", "j"},
        {"Fast forward 10 seconds", "l"},
        {"Previous video", "P (SHIFT+p)"},
        {"Next video", "N (SHIFT+n)"},
        {
            "Previous frame (while paused)",
            ",",
        },
        {"Next frame (while paused)", "."},
        {"Decrease playback rate", "< (SHIFT+,)"},
        {"Increase playback rate", "> (SHIFT+.)"},
        {"Seek to specific point in the video (7 advances to 70% of duration)", "0..9"},
        {"Seek to previous chapter", "CONTROL + ←"},
        {"Seek to next chapter", "CONTROL + →"}};
    static constexpr Shortcut general[] = {{"Toggle full screen", "f"},
                                           {"Toggle theater mode", "t"},
                                           {"Toggle miniplayer", "i"},
                                           {"Close miniplayer or current dialog", "ESCAPE"},
                                           {"Toggle mute", "m"}};
    static constexpr Shortcut subtitles[] = {{"If the video supports captions, toggle captions ON/OFF", "c"},
                                             {"Rotate through different text opacity levels", "o"},
                                             {"Rotate through different window opacity levels", "w"},
                                             {"Rotate through font sizes (increasing)", "+"},
                                             {"Rotate through font sizes (decreasing)", "-"},
                                             {"Pan up", "w"},
                                             {"Pan left", "a"},
                                             {"Pan down", "s"},
                                             {"Pan right", "d"},
                                             {"Zoom in", "+ on numpad or ]"},
                                             {"Zoom out", "- on numpad or ["}};
    // The tables have different lengths, 12, 5 and 11 entries. Taking them by reference to a
    // deduced type keeps each one an array with its size, which the range loop needs; a pointer
    // parameter would lose the length.
    auto section = [](const char* title, const auto& shortcuts) {
        std::string options;
        for (const auto& shortcut : shortcuts) {
            // Testing for empty text is enough to find the first entry, because an appended option
            // is at least an opening and a closing brace.
            if (!options.empty()) options += ',';
            options +=
                fill(R"({"hotkeyDialogSectionOptionRenderer":{"label":{"runs":[{"text":"$label"}]},"hotkey":"$key"}})",
                     {{"label", shortcut.label}, {"key", shortcut.key}});
        }
        // `options` is a run of finished objects, so it goes unquoted between the brackets; the
        // title goes inside quotes.
        return fill(R"({"hotkeyDialogSectionRenderer":{"title":{"runs":[{"text":"$title"}]},"options":[$options]}})",
                    {{"title", title}, {"options", options}});
    };
    // The sections are joined by hand, so one added here needs its own "," before it. The
    // concatenation works because each literal has a std::string from `section` beside it. The
    // tracking params in the closing literal are fixed and the function takes no seed, so it
    // returns the same text on every call.
    return R"({"hotkeyDialogRenderer":{"title":{"runs":[{"text":"Keyboard shortcuts"}]},"sections":[)" +
           section("Playback", playback) + "," + section("General", general) + "," +
           section("Subtitles and closed captions", subtitles) + "," + section("Spherical Videos", subtitles) +
           R"(],"dismissButton":{"buttonRenderer":{"style":"STYLE_BLUE_TEXT","size":"SIZE_DEFAULT","isDisabled":false,"text":{"runs":[{"text":"Dismiss"}]},"trackingParams":"CBQQ8FsiEwjP3aqA8aGKAxUxTUECHXRjLH8="}},"trackingParams":"CBMQteYDIhMIz92qgPGhigMVMU1BAh10Yyx_"}})";
}

// The top bar every page of the web client's replies ends with.
inline std::string topbar(std::uint64_t seed)
{
    // Fourteen tracking values come from seed + 61 to seed + 74, in step with $tp1 to $tp14; for
    // seed 911 they are drawn from 972 to 985. One mark is repeated where an element and its own
    // command share a value, as the logo and its endpoint do with $tp1, so renumbering must change
    // all its places together. Some names begin with others, $tp1 and $tp10 for instance, so a
    // mark has to be matched by its whole name. The backslashes before the quotes in the example
    // queries stay in the raw string and serve as JSON escapes. $hotkeys takes a whole object and
    // therefore has no quotes.
    return fill(
        R"({"desktopTopbarRenderer":{"logo":{"topbarLogoRenderer":{"iconImage":{"iconType":"YOUTUBE_LOGO"},"tooltipText":{"runs":[{"text":"Home"}]},"endpoint":{"clickTrackingParams":"$tp1","commandMetadata":{"webCommandMetadata":{"url":"/","webPageType":"WEB_PAGE_TYPE_BROWSE","rootVe":3854,"apiUrl":"/youtubei/v1/browse"}},"browseEndpoint":{"browseId":"FEwhat_to_watch"}},"trackingParams":"$tp1","overrideEntityKey":"EgZ0b3BiYXIg9QEoAQ%3D%3D"}},"searchbox":{"fusionSearchboxRenderer":{"icon":{"iconType":"SEARCH"},"placeholderText":{"runs":[{"text":"Search"}]},"config":{"webSearchboxConfig":{"requestLanguage":"en","requestDomain":"us","hasOnscreenKeyboard":false,"focusSearchbox":true}},"trackingParams":"$tp2","searchEndpoint":{"clickTrackingParams":"$tp2","commandMetadata":{"webCommandMetadata":{"url":"/results?search_query=","webPageType":"WEB_PAGE_TYPE_SEARCH","rootVe":4724}},"searchEndpoint":{"query":""}},"clearButton":{"buttonRenderer":{"style":"STYLE_DEFAULT","size":"SIZE_DEFAULT","isDisabled":false,"icon":{"iconType":"CLOSE"},"trackingParams":"$tp3","accessibilityData":{"accessibilityData":{"label":"Clear search query"}}}}}},"trackingParams":"$tp4","topbarButtons":[{"topbarMenuButtonRenderer":{"icon":{"iconType":"MORE_VERT"},"menuRequest":{"clickTrackingParams":"$tp5","commandMetadata":{"webCommandMetadata":{"sendPost":true,"apiUrl":"/youtubei/v1/account/account_menu"}},"signalServiceEndpoint":{"signal":"GET_ACCOUNT_MENU","actions":[{"clickTrackingParams":"$tp5","openPopupAction":{"popup":{"multiPageMenuRenderer":{"trackingParams":"$tp6","style":"MULTI_PAGE_MENU_STYLE_TYPE_SYSTEM","showLoadingSpinner":true}},"popupType":"DROPDOWN","beReused":true}}]}},"trackingParams":"$tp5","accessibility":{"accessibilityData":{"label":"Settings"}},"tooltip":"Settings","style":"STYLE_DEFAULT"}},{"buttonRenderer":{"style":"STYLE_SUGGESTIVE","size":"SIZE_SMALL","text":{"runs":[{"text":"Sign in"}]},"icon":{"iconType":"AVATAR_LOGGED_OUT"},"navigationEndpoint":{"clickTrackingParams":"$tp7","commandMetadata":{"webCommandMetadata":{"url":"https://accounts.example.test/ServiceLogin?service=youtube&uilel=3&passive=true&continue=https%3A%2F%2Fwww.example.test%2Fsignin%3Faction_handle_signin%3Dtrue%26app%3Ddesktop%26hl%3Den%26next%3Dhttps%253A%252F%252Fwww.example.test%252F&hl=en&ec=65620","webPageType":"WEB_PAGE_TYPE_UNKNOWN","rootVe":83769}},"signInEndpoint":{"idamTag":"65620"}},"trackingParams":"$tp7","targetId":"topbar-signin"}}],"hotkeyDialog":$hotkeys,"backButton":{"buttonRenderer":{"trackingParams":"$tp8","command":{"clickTrackingParams":"$tp8","commandMetadata":{"webCommandMetadata":{"sendPost":true}},"signalServiceEndpoint":{"signal":"CLIENT_SIGNAL","actions":[{"clickTrackingParams":"$tp8","signalAction":{"signal":"HISTORY_BACK"}}]}}}},"forwardButton":{"buttonRenderer":{"trackingParams":"$tp9","command":{"clickTrackingParams":"$tp9","commandMetadata":{"webCommandMetadata":{"sendPost":true}},"signalServiceEndpoint":{"signal":"CLIENT_SIGNAL","actions":[{"clickTrackingParams":"$tp9","signalAction":{"signal":"HISTORY_FORWARD"}}]}}}},"a11ySkipNavigationButton":{"buttonRenderer":{"style":"STYLE_DEFAULT","size":"SIZE_DEFAULT","isDisabled":false,"text":{"runs":[{"text":"Skip navigation"}]},"trackingParams":"$tp10","command":{"clickTrackingParams":"$tp10","commandMetadata":{"webCommandMetadata":{"sendPost":true}},"signalServiceEndpoint":{"signal":"CLIENT_SIGNAL","actions":[{"clickTrackingParams":"$tp10","signalAction":{"signal":"SKIP_NAVIGATION"}}]}}}},"voiceSearchButton":{"buttonRenderer":{"style":"STYLE_DEFAULT","size":"SIZE_DEFAULT","isDisabled":false,"serviceEndpoint":{"clickTrackingParams":"$tp11","commandMetadata":{"webCommandMetadata":{"sendPost":true}},"signalServiceEndpoint":{"signal":"CLIENT_SIGNAL","actions":[{"clickTrackingParams":"$tp11","openPopupAction":{"popup":{"voiceSearchDialogRenderer":{"placeholderHeader":{"runs":[{"text":"Listening..."}]},"promptHeader":{"runs":[{"text":"Didn't hear that. Try again."}]},"exampleQuery1":{"runs":[{"text":"\"Play Dance Monkey\""}]},"exampleQuery2":{"runs":[{"text":"\"Show me my subscriptions\""}]},"promptMicrophoneLabel":{"runs":[{"text":"Tap microphone to try again"}]},"loadingHeader":{"runs":[{"text":"Working..."}]},"connectionErrorHeader":{"runs":[{"text":"No connection"}]},"connectionErrorMicrophoneLabel":{"runs":[{"text":"Check your connection and try again"}]},"permissionsHeader":{"runs":[{"text":"Waiting for permission"}]},"permissionsSubtext":{"runs":[{"text":"Allow microphone access to search with voice"}]},"disabledHeader":{"runs":[{"text":"Search with your voice"}]},"disabledSubtext":{"runs":[{"text":"To search by voice, go to your browser settings and allow access to microphone"}]},"microphoneButtonAriaLabel":{"runs":[{"text":"Cancel"}]},"exitButton":{"buttonRenderer":{"style":"STYLE_DEFAULT","size":"SIZE_DEFAULT","isDisabled":false,"icon":{"iconType":"CLOSE"},"trackingParams":"$tp12","accessibilityData":{"accessibilityData":{"label":"Cancel"}}}},"trackingParams":"$tp13","microphoneOffPromptHeader":{"runs":[{"text":"Microphone off. Try again."}]}}},"popupType":"TOP_ALIGNED_DIALOG"}}]}},"icon":{"iconType":"MICROPHONE_ON"},"tooltip":"Search with your voice","trackingParams":"$tp14","accessibilityData":{"accessibilityData":{"label":"Search with your voice"}}}}}})",
        {{"tp1", tracking(seed + 61)},
         {"tp2", tracking(seed + 62)},
         {"tp3", tracking(seed + 63)},
         {"tp4", tracking(seed + 64)},
         {"tp5", tracking(seed + 65)},
         {"tp6", tracking(seed + 66)},
         {"tp7", tracking(seed + 67)},
         {"tp8", tracking(seed + 68)},
         {"tp9", tracking(seed + 69)},
         {"tp10", tracking(seed + 70)},
         {"tp11", tracking(seed + 71)},
         {"tp12", tracking(seed + 72)},
         {"tp13", tracking(seed + 73)},
         {"tp14", tracking(seed + 74)},
         {"hotkeys", hotkey_dialog()}});
}

} // namespace served_replies
