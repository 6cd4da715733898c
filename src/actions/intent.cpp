/*
 * Turns a queued control intent into its fixed display title. action_title visits the variant, and
 * the overload in Title matching the held type answers; navigation alone looks further, into its
 * route. Every title is a string literal, so the returned views stay valid for the whole run and
 * nothing is allocated.
 */
#include "actions/intent.hpp"

namespace ambro {

namespace {

// Routes without a title of their own fall through to the general one, so a new route compiles
// without a change here but reads "Open view".
std::string_view navigate_title(const ViewRoute& route)
{
    if (std::holds_alternative<route::Home>(route)) return "Open Home";
    if (std::holds_alternative<route::Trending>(route)) return "Open Trending";
    if (std::holds_alternative<route::Subscriptions>(route)) return "Open subscriptions";
    if (std::holds_alternative<route::History>(route)) return "Open watch history";
    if (std::holds_alternative<route::Settings>(route)) return "Open settings";
    return "Open view";
}

// There is deliberately no catch-all overload to rely on: an alternative added to ControlIntent
// without a line here fails to compile in std::visit.
struct Title {
    // The one overload that reads its payload; the rest depend on the type alone.
    std::string_view operator()(const intent::Navigate& navigate) const { return navigate_title(navigate.route); }
    std::string_view operator()(const intent::OpenVideo&) const { return "Open video"; }
    std::string_view operator()(const intent::ClearHistory&) const { return "Clear watch history"; }
    std::string_view operator()(const intent::OpenChannel&) const { return "Open creator"; }
    std::string_view operator()(const intent::OpenPlaylist&) const { return "Open playlist"; }
    std::string_view operator()(const intent::ToggleResultKind&) const { return "Toggle result type"; }
    std::string_view operator()(const intent::GoBack&) const { return "Go back"; }
    // The intent does not say which way the toggle will go, so the title names both outcomes. The
    // same holds for playback, likes and navigation below.
    std::string_view operator()(const intent::ToggleSubscription&) const { return "Subscribe or unsubscribe"; }
    std::string_view operator()(const intent::SeekFraction&) const { return "Seek video"; }
    std::string_view operator()(const intent::TogglePlayback&) const { return "Play or pause"; }
    std::string_view operator()(const intent::CycleSponsorMode&) const { return "Change segment handling"; }
    std::string_view operator()(const intent::SkipTo&) const { return "Skip segment"; }
    std::string_view operator()(const intent::ToggleSetting&) const { return "Change setting"; }
    std::string_view operator()(const intent::SubmitSearch&) const { return "Search"; }
    std::string_view operator()(const intent::SetQuality&) const { return "Change playback quality"; }
    std::string_view operator()(const intent::ToggleLike&) const { return "Like or unlike video"; }
    std::string_view operator()(const intent::CopyShareLink&) const { return "Copy share link"; }
    std::string_view operator()(const intent::ToggleNavigation&) const { return "Show or hide navigation"; }
    std::string_view operator()(const intent::OpenPalette&) const { return "Search Ambro actions"; }
    std::string_view operator()(const intent::ClosePalette&) const { return "Close action search"; }
    std::string_view operator()(const intent::OpenSearchResult&) const { return "Open search result"; }
    std::string_view operator()(const intent::PairDevice&) const { return "Pair Grayjay device"; }
    std::string_view operator()(const intent::SyncDevices&) const { return "Sync approved devices now"; }
    std::string_view operator()(const intent::ApproveDevice&) const { return "Approve device access"; }
    std::string_view operator()(const intent::RevokeDevice&) const { return "Revoke device access"; }
    std::string_view operator()(const intent::TryAgain&) const { return "Try again"; }
};

} // namespace

// Titles are not unique keys: two OpenVideo intents for different videos get the same text.
// Compare the intents themselves to tell them apart.
std::string_view action_title(const ControlIntent& intent) { return std::visit(Title{}, intent); }

} // namespace ambro
