/*
 * Paints a pill-shaped switch and describes it to accessibility. Both functions take the state as
 * arguments and keep none.
 */
#include "kesto_ui/widgets/toggle.hpp"

#include "kesto_ui/paint/scene.hpp"
#include "kesto_ui/paint/surface.hpp"
#include "kesto_ui/paint/theme.hpp"

#include <algorithm>

namespace kesto_ui::widget::toggle {

void Toggle::paint(Scene& scene, const Affine& transform, const Theme& theme, const Rect& bounds, bool on, bool hovered,
                   bool focused)
{
    double h = bounds.height();
    if (bounds.width() <= 0 || h <= 0) return;
    double radius = h / 2;
    Color track = on ? theme.accent : (hovered ? theme.subtle_hover : theme.subtle_surface);
    if (on && hovered) track = color::mix(track, white, 0.12f);
    scene.fill(RoundedRect{bounds, radius}, track, transform);
    // Inset by half the stroke's width, so the 1-wide outline stays inside the bounds.
    if (!on) scene.stroke(RoundedRect{bounds.inset(0.5), radius - 0.5}, surface::edge_on(track), 1.0, transform);

    // Leaves a gap of 3 around the knob: a height of 24 gives radius 12 and knob 9. Below a height
    // of 6 the knob shrinks to nothing instead of going negative.
    double knob = std::max(0.0, radius - 3);
    double cx = on ? bounds.x1 - radius : bounds.x0 + radius;
    scene.fill(Circle{{cx, bounds.y0 + radius}, knob}, on ? white : theme.secondary_text, transform);
    // The ring is centred 3 outside the track and is 2 wide, so it paints up to 4 beyond `bounds`.
    if (focused) scene.stroke(RoundedRect{bounds.inset(-3), radius + 3}, theme.accent, 2.0, transform);
}

a11y::AccessNode toggle_accessibility(bool on, bool focused, bool enabled, std::optional<std::string> label,
                                      const Rect& bounds)
{
    a11y::AccessNode node = a11y::AccessNode::with_optional_name(a11y::Role::Switch, std::move(label), bounds);
    node.focusable = enabled;
    node.focused = focused;
    node.checked = on;
    node.disabled = !enabled;
    return node;
}

} // namespace kesto_ui::widget::toggle
