#pragma once

#include "kesto_ui/paint/forward.hpp"
#include "kesto_ui/paint/geometry.hpp"

#include <vector>

namespace kesto_ui::launch::focus_order {

// The widgets Tab stops at, in reading order: focusable widgets shown across the window's width
// that hold no other focusable widget (a panel around controls leaves the stops to them). While
// an overlay holds a stop it is modal: only its own stops count.
std::vector<widget::Widget*> tab_stops(widget::Widget& root, const Rect& window);

// The overlay whose stops `tab_stops` keeps to, if one holds any.
widget::Widget* modal_overlay(widget::Widget& root, const Rect& window);

// The stop after `current` (before it when `backwards`), wrapping around; the first (last) stop
// when `current` is none of them; null without stops.
widget::Widget* step(const std::vector<widget::Widget*>& stops, const widget::Widget* current, bool backwards);

bool holds(const widget::Widget& ancestor, const widget::Widget& target);

} // namespace kesto_ui::launch::focus_order
