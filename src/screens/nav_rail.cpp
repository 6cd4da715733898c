// The navigation rail: the product mark, the main destinations and Settings at the bottom.
#include "screens/chrome.hpp"
#include "screens/screens.hpp"

#include "actions/action_resources.hpp"

#include <base/unicode.hpp>

#include <fmt/format.h>

namespace ambro::screens {
namespace {

constexpr std::uint8_t mark_icon = 74;

} // namespace

// The order is part of the contract: nav_rail draws the entries from the top down and takes the
// last one as the item at the bottom, so a new destination belongs before Settings. The table is a
// function-local static, built on the first call, so references to it stay valid after the call
// returns.
const std::array<NavDestination, 6>& nav_destinations()
{
    static const std::array<NavDestination, 6> destinations{{
        {"Home", route::Home{}, "home", 27},
        {"Trending", route::Trending{}, "trending", 58},
        {"Subs", route::Subscriptions{}, "subs", 59},
        {"Queue", route::Queue{}, "queue", 64},
        {"History", route::History{}, "history", 60},
        {"Settings", route::Settings{}, "settings", 26},
    }};
    return destinations;
}

// Compares the kind of route by its index and ignores any values the route carries. A route whose
// kind is not in the table, such as a playlist page, gives nullopt, and the rail then highlights
// nothing.
std::optional<std::string_view> nav_route_key(const ViewRoute& route)
{
    for (const NavDestination& destination : nav_destinations()) {
        if (destination.route.index() == route.index()) return destination.key;
    }
    return std::nullopt;
}

// Builds one rail entry in either of two shapes: icon beside label when expanded, icon above a
// smaller label when not.
Flex nav_rail_item(const LayoutContext& ctx, std::uint8_t icon_code, std::string_view label, const ViewRoute& route,
                   bool selected, bool expanded)
{
    const kesto_ui::Theme& theme = ctx.theme;
    Color text_color = theme.secondary_text;
    Flex item = expanded ? Flex::row() : Flex::column();
    if (selected) {
        ChipColors colors = chip_colors(theme.accent_fill);
        text_color = colors.text;
        item.surface = fill_surface(colors.background, theme.card_radius);
        // Hovering over the selected item paints the same fill, so its look does not change under
        // the pointer.
        item.hover_surface = fill_surface(colors.background, theme.card_radius);
    } else {
        item.hover_surface = fill_surface(theme.subtle_hover, theme.card_radius);
    }
    item.width = Length::fill();
    item.align_items = FlexAlign::Center;
    if (expanded) {
        item.padding = {14, 12, 14, 12};
        item.gap = 12;
        item = std::move(item)
                   .with_child(icon(icon_code, 21, text_color))
                   .with_child(text_label(std::string(label), 14, text_color));
    } else {
        item.padding = {4, 8, 4, 8};
        item.gap = 4;
        item.justify = FlexAlign::Center;
        item = std::move(item)
                   .with_child(icon(icon_code, 22, text_color))
                   .with_child(text_label(std::string(label), 11, text_color));
    }
    // The id comes from the label and not from the destination's key: "Trending" becomes
    // "nav_trending". Changing a label therefore changes the id as well.
    item =
        std::move(item).with_id(fmt::format("nav_{}", base::unicode::to_lower(label))).with_label(std::string(label));
    // A route without a binding still gets its item drawn, but without an action.
    if (auto binding = navigation_binding(route)) item = std::move(item).with_action_binding(std::move(*binding));
    return item;
}

Flex nav_rail(const ScreenState& screen, const LayoutContext& ctx, double width)
{
    const kesto_ui::Theme& theme = ctx.theme;
    // The comparison is strict, so a rail exactly as wide as the threshold keeps the compact
    // shape.
    bool expanded = width > nav_rail_expanded_above;
    std::optional<std::string_view> current = nav_route_key(screen.route);

    Flex mark = Flex::column().with_child(icon(mark_icon, 22, kesto_ui::white));
    mark.width = Length::points(44);
    mark.height = Length::points(44);
    mark.align_items = FlexAlign::Center;
    mark.justify = FlexAlign::Center;
    mark.surface = fill_surface(theme.accent, theme.card_radius);

    Flex rail = std::move(Flex::column().with_child(std::move(mark)))
                    .with_child_if(expanded, text_label("Ambro", 16, theme.primary_text))
                    .with_child(fixed_box(1, 6));
    const auto& destinations = nav_destinations();
    // With six destinations i runs from 0 to 4, which leaves Settings to be added after the
    // spacer.
    for (std::size_t i = 0; i + 1 < destinations.size(); ++i) {
        const NavDestination& d = destinations[i];
        rail = std::move(rail).with_child(nav_rail_item(ctx, d.icon, d.label, d.route, current == d.key, expanded));
    }
    const NavDestination& settings = destinations.back();
    // An empty `current` compares unequal to every key, so no item is selected on a page outside
    // the table. The spacer can push Settings down because the rail is given the full height
    // below.
    rail = std::move(rail)
               .with_child(flexible_spacer())
               .with_child(nav_rail_item(ctx, settings.icon, settings.label, settings.route, current == settings.key,
                                         expanded));

    rail.width = Length::points(static_cast<float>(width));
    rail.height = Length::fill();
    rail.padding = {8, 14, 8, 14};
    rail.gap = 8;
    rail.align_items = FlexAlign::Center;
    rail.surface = kesto_ui::surface::Surface{true, 1.0, chrome_hairline(theme), 0, true, theme.panel};
    return rail;
}

} // namespace ambro::screens
