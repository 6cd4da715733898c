#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace ambro {

// The enumerator values are the stable indexes that other modules use as positions and bits.
enum class SponsorCategory : std::uint8_t {
    Sponsor,
    SelfPromo,
    Interaction,
    Intro,
    Outro,
    Preview,
    MusicOfftopic,
    Filler,
};

enum class SponsorMode : std::uint8_t { Skip, Show, Disabled };

enum class SettingFlag : std::uint8_t {
    SponsorBlock,
    DeArrow,
    DeArrowTitles,
    DeArrowThumbnails,
    ReturnDislike,
    Autoplay,
    ShowComments,
};

inline constexpr std::array all_sponsor_categories{
    SponsorCategory::Sponsor, SponsorCategory::SelfPromo, SponsorCategory::Interaction,   SponsorCategory::Intro,
    SponsorCategory::Outro,   SponsorCategory::Preview,   SponsorCategory::MusicOfftopic, SponsorCategory::Filler,
};

inline constexpr std::array all_setting_flags{
    SettingFlag::SponsorBlock,  SettingFlag::DeArrow,  SettingFlag::DeArrowTitles, SettingFlag::DeArrowThumbnails,
    SettingFlag::ReturnDislike, SettingFlag::Autoplay, SettingFlag::ShowComments,
};

inline constexpr std::array<std::string_view, 8> sponsor_category_names{
    "Sponsor", "SelfPromo", "Interaction", "Intro", "Outro", "Preview", "MusicOfftopic", "Filler",
};
inline constexpr std::array<std::string_view, 3> sponsor_mode_names{"Skip", "Show", "Disabled"};
inline constexpr std::array<std::string_view, 7> setting_flag_names{
    "SponsorBlock", "DeArrow", "DeArrowTitles", "DeArrowThumbnails", "ReturnDislike", "Autoplay", "ShowComments",
};

// Variant names as written in JSON.
constexpr std::string_view name_of(SponsorCategory category)
{
    return sponsor_category_names[static_cast<std::size_t>(category)];
}
constexpr std::string_view name_of(SponsorMode mode) { return sponsor_mode_names[static_cast<std::size_t>(mode)]; }
constexpr std::string_view name_of(SettingFlag flag) { return setting_flag_names[static_cast<std::size_t>(flag)]; }

// The key of the category in the SponsorBlock API and in the settings' category map.
std::string_view api_key(SponsorCategory category);
std::optional<SponsorCategory> sponsor_category_from_api_key(std::string_view key);
// "Self-promo", "Intermission / intro", ...
std::string_view display_label(SponsorCategory category);

// The key under which the shared library document stores the flag.
std::string_view document_key(SettingFlag flag);

// "skip", "show" or "disabled": the shared document's form of a mode.
std::string_view document_text(SponsorMode mode);
std::optional<SponsorMode> sponsor_mode_from_document_text(std::string_view text);

namespace route {
struct Home {
    friend bool operator==(const Home&, const Home&) = default;
};
struct Trending {
    friend bool operator==(const Trending&, const Trending&) = default;
};
struct Subscriptions {
    friend bool operator==(const Subscriptions&, const Subscriptions&) = default;
};
struct Queue {
    friend bool operator==(const Queue&, const Queue&) = default;
};
struct Watch {
    std::string video_id;
    friend bool operator==(const Watch&, const Watch&) = default;
};
struct Channel {
    std::string channel_id;
    friend bool operator==(const Channel&, const Channel&) = default;
};
struct Playlist {
    std::string playlist_id;
    friend bool operator==(const Playlist&, const Playlist&) = default;
};
struct Search {
    std::string query;
    friend bool operator==(const Search&, const Search&) = default;
};
struct History {
    friend bool operator==(const History&, const History&) = default;
};
struct Settings {
    friend bool operator==(const Settings&, const Settings&) = default;
};
} // namespace route

// The navigation target; the alternative index is the route's kind (0 Home to 9 Settings).
using ViewRoute = std::variant<route::Home, route::Trending, route::Subscriptions, route::Queue, route::Watch,
                               route::Channel, route::Playlist, route::Search, route::History, route::Settings>;

inline constexpr std::array<std::string_view, 10> view_route_names{
    "Home", "Trending", "Subscriptions", "Queue", "Watch", "Channel", "Playlist", "Search", "History", "Settings",
};

constexpr std::string_view name_of(const ViewRoute& route) { return view_route_names[route.index()]; }

// The text of Watch, Channel, Playlist and Search; none for the other kinds.
std::optional<std::string_view> route_text(const ViewRoute& route);

} // namespace ambro
