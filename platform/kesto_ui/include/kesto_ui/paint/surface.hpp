#pragma once

#include "kesto_ui/paint/color.hpp"
#include "kesto_ui/paint/forward.hpp"
#include "kesto_ui/paint/geometry.hpp"

namespace kesto_ui::surface {

// The painted background of a container.
struct Surface {
    bool border = false;
    double border_width = 0;
    Color border_color;
    double radius = 0;
    bool fill = false;
    Color fill_color;

    friend bool operator==(const Surface&, const Surface&) = default;
};

// The border colour that goes with a fill: a little lighter on dark fills, darker on light ones.
Color edge_on(const Color& fill);

Surface control_surface(const Theme& theme);
Surface control_hover_surface(const Theme& theme);
Surface panel_surface(const Theme& theme);

// Fill first, then the border stroked inside `bounds` so it never spills over them.
void paint_surface(Scene& scene, const Surface& surface, const Rect& bounds);

} // namespace kesto_ui::surface
