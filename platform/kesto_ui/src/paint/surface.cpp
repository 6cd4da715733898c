/*
 * Builds fill and border styles from a theme and records them into a scene. The border colour is
 * derived from the fill, so a theme need not name one for each surface.
 */
#include "kesto_ui/paint/surface.hpp"

#include "kesto_ui/paint/scene.hpp"
#include "kesto_ui/paint/theme.hpp"

#include <algorithm>

namespace kesto_ui::surface {

Color edge_on(const Color& fill)
{
    // Dark fills get a lighter edge and light ones a darker edge: 0x22222a-like greys fall far
    // below 0.4, near-white far above.
    bool dark = color::relative_luminance(fill) < 0.4;
    Color edge = color::mix(fill, dark ? white : black, dark ? 0.14f : 0.12f);
    edge.a = fill.a;
    return edge;
}

Surface control_surface(const Theme& theme)
{
    return {true, 1.0, edge_on(theme.subtle_surface), theme.control_radius, true, theme.subtle_surface};
}

Surface control_hover_surface(const Theme& theme)
{
    return {true, 1.0, edge_on(theme.subtle_hover), theme.control_radius, true, theme.subtle_hover};
}

Surface panel_surface(const Theme& theme)
{
    return {true, 1.0, edge_on(theme.card_panel), theme.card_radius, true, theme.card_panel};
}

void paint_surface(Scene& scene, const Surface& surface, const Rect& bounds)
{
    if (surface.fill) scene.fill(RoundedRect{bounds, surface.radius}, surface.fill_color);
    if (!surface.border) return;
    // A stroke straddles its path, so the path moves in by half the width: a border 1 wide on an
    // edge at 0 runs along 0.5 and covers 0 to 1. A corner radius of 8 becomes 7.5 to stay
    // concentric with the fill.
    double half = surface.border_width / 2;
    scene.stroke(RoundedRect{bounds.inset(half), std::max(surface.radius - half, 0.0)}, surface.border_color,
                 surface.border_width);
}

} // namespace kesto_ui::surface
