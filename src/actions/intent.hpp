/*
 * Defines the closed set of requests a control can queue, as one variant of small value types.
 * Some alternatives are aliases of operation or action records, the others are structs declared
 * here, and both kinds are handled alike by a visitor. Each struct compares by its fields, so two
 * intents are equal when they hold the same alternative with equal payloads. A new alternative
 * needs an entry in ControlIntent and a title overload for action_title.
 */
#pragma once

#include "actions/action.hpp"
#include "library/records.hpp"
#include "library/vocabulary.hpp"

#include <string>
#include <string_view>
#include <variant>

namespace ambro {

// What a control of the program's own screens queues when activated; the application carries it
// out after the event has been handled. Payloads that mean the same as an operation's or an
// action's are that record.
namespace intent {
struct Navigate {
    ViewRoute route;
    friend bool operator==(const Navigate&, const Navigate&) = default;
};
using OpenVideo = operation::OpenVideo;
using ClearHistory = operation::ClearHistory;
using OpenChannel = operation::OpenChannel;
using OpenPlaylist = operation::OpenPlaylist;
// Names the kind to flip, not whether it ends up on or off.
struct ToggleResultKind {
    ResultKind kind = ResultKind::Videos;
    friend bool operator==(const ToggleResultKind&, const ToggleResultKind&) = default;
};
// Without fields, any two of these are equal; the type is the whole message.
struct GoBack {
    friend bool operator==(const GoBack&, const GoBack&) = default;
};
using ToggleSubscription = action::ToggleSubscription;
// A share of the whole length, so carrying it out needs the duration: 0.25 of a 600-second video
// is second 150. The range is not checked here.
struct SeekFraction {
    double fraction = 0.0;
    friend bool operator==(const SeekFraction&, const SeekFraction&) = default;
};
using TogglePlayback = operation::TogglePlayback;
// Says which category to advance but not the mode to reach, so the result depends on the mode in
// force when it is carried out.
struct CycleSponsorMode {
    SponsorCategory category = SponsorCategory::Sponsor;
    friend bool operator==(const CycleSponsorMode&, const CycleSponsorMode&) = default;
};
// Unlike SeekFraction this is in seconds and needs no duration.
struct SkipTo {
    double seconds = 0.0;
    friend bool operator==(const SkipTo&, const SkipTo&) = default;
};
// Holds no target value: queued twice, it flips the setting twice.
struct ToggleSetting {
    SettingFlag flag = SettingFlag::SponsorBlock;
    friend bool operator==(const ToggleSetting&, const ToggleSetting&) = default;
};
// Carries no query; the text has to come from elsewhere when the intent is carried out.
struct SubmitSearch {
    friend bool operator==(const SubmitSearch&, const SubmitSearch&) = default;
};
// Asks again for what the current page failed to load.
struct TryAgain {
    friend bool operator==(const TryAgain&, const TryAgain&) = default;
};
struct SetQuality {
    std::string quality;
    friend bool operator==(const SetQuality&, const SetQuality&) = default;
};
struct ToggleLike {
    std::string video_id;
    friend bool operator==(const ToggleLike&, const ToggleLike&) = default;
};
// Same field as ToggleLike, yet a separate type, since the variant tells requests apart by type.
struct CopyShareLink {
    std::string video_id;
    friend bool operator==(const CopyShareLink&, const CopyShareLink&) = default;
};
struct ToggleNavigation {
    friend bool operator==(const ToggleNavigation&, const ToggleNavigation&) = default;
};
struct OpenPalette {
    friend bool operator==(const OpenPalette&, const OpenPalette&) = default;
};
struct ClosePalette {
    friend bool operator==(const ClosePalette&, const ClosePalette&) = default;
};
struct OpenSearchResult {
    std::string link;
    friend bool operator==(const OpenSearchResult&, const OpenSearchResult&) = default;
};
// Carries no invite, which keeps that secret out of the queued intents and their copies.
struct PairDevice {
    friend bool operator==(const PairDevice&, const PairDevice&) = default;
};
using SyncDevices = operation::SyncDevices;
using ApproveDevice = operation::ApproveDevice;
using RevokeDevice = operation::RevokeDevice;
} // namespace intent

using ControlIntent =
    std::variant<intent::Navigate, intent::OpenVideo, intent::ClearHistory, intent::OpenChannel, intent::OpenPlaylist,
                 intent::ToggleResultKind, intent::GoBack, intent::ToggleSubscription, intent::SeekFraction,
                 intent::TogglePlayback, intent::CycleSponsorMode, intent::SkipTo, intent::ToggleSetting,
                 intent::SubmitSearch, intent::SetQuality, intent::ToggleLike, intent::CopyShareLink,
                 intent::ToggleNavigation, intent::OpenPalette, intent::ClosePalette, intent::OpenSearchResult,
                 intent::PairDevice, intent::SyncDevices, intent::ApproveDevice, intent::RevokeDevice,
                 intent::TryAgain>;

// What the platform shows for the control in menus and in the action search.
std::string_view action_title(const ControlIntent& intent);

} // namespace ambro
