#pragma once

// Pieces of the shell chrome beyond what screens.hpp declares: one rail item, the rail's
// destinations and the hairline of the rail and the top bar.

#include "library/vocabulary.hpp"
#include "screens/builders.hpp"

#include <kesto_ui/paint/color.hpp>
#include <kesto_ui/paint/surface.hpp>
#include <kesto_ui/paint/theme.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ambro::screens {

struct NavDestination {
    std::string_view label;
    ViewRoute route;
    std::string_view key;
    std::uint8_t icon;
};

// In rail order; Settings, the last, sits at the bottom of the rail.
const std::array<NavDestination, 6>& nav_destinations();

// The key of the rail item that shows the route; none for routes without one.
std::optional<std::string_view> nav_route_key(const ViewRoute& route);

// Wider than this, the rail shows labels beside its icons.
inline constexpr double nav_rail_expanded_above = 86.0;

// The thin border colour of the rail and the top bar: the edge that goes with the panel fill.
inline kesto_ui::Color chrome_hairline(const kesto_ui::Theme& theme) { return kesto_ui::surface::edge_on(theme.panel); }

Flex nav_rail_item(const LayoutContext& ctx, std::uint8_t icon, std::string_view label, const ViewRoute& route,
                   bool selected, bool expanded);

} // namespace ambro::screens
