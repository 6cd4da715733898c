/*
 * Finds the widgets Tab visits by walking the tree depth first, parents before children.
 * `tab_stops` first looks for a modal overlay and collects inside it, or from the root when there
 * is none. The lists hold plain pointers into the tree, so they must not outlive a change to it.
 */
#include "focus_order.hpp"

#include "kesto_ui/widgets/widget.hpp"

#include <algorithm>

namespace kesto_ui::launch::focus_order {
namespace {

// A drawer slid out of the window keeps its controls; they are not stops until it is back.
bool shown(const widget::Widget& widget, const Rect& window)
{
    Rect box = widget.bounds();
    // Only the horizontal position matters: a control scrolled above or below the window is still
    // a stop. Merely touching a side edge does not count as shown.
    return box.width() > 0 && box.height() > 0 && box.x1 > window.x0 && box.x0 < window.x1;
}

void collect(widget::Widget& widget, const Rect& window, std::vector<widget::Widget*>& stops)
{
    if (widget.is_focusable() && shown(widget, window) && !widget::has_focusable_descendant(widget))
        stops.push_back(&widget);
    for (auto& child : widget.children_mut()) collect(*child, window, stops);
}

void find_overlay(widget::Widget& widget, const Rect& window, widget::Widget*& found)
{
    for (auto& child : widget.children_mut()) {
        if (child->is_overlay()) {
            std::vector<widget::Widget*> stops;
            collect(*child, window, stops);
            // A later overlay replaces an earlier one, so the last in tree order with a stop wins.
            // Overlays nested inside another are not considered separately.
            if (!stops.empty()) found = child.get();
        } else {
            find_overlay(*child, window, found);
        }
    }
}

} // namespace

widget::Widget* modal_overlay(widget::Widget& root, const Rect& window)
{
    widget::Widget* found = nullptr;
    find_overlay(root, window, found);
    return found;
}

std::vector<widget::Widget*> tab_stops(widget::Widget& root, const Rect& window)
{
    std::vector<widget::Widget*> stops;
    auto* scope = modal_overlay(root, window);
    collect(scope ? *scope : root, window, stops);
    return stops;
}

widget::Widget* step(const std::vector<widget::Widget*>& stops, const widget::Widget* current, bool backwards)
{
    if (stops.empty()) return nullptr;
    auto at = std::ranges::find(stops, current);
    if (at == stops.end()) return backwards ? stops.back() : stops.front();
    auto index = std::size_t(at - stops.begin());
    std::size_t n = stops.size();
    // Adding `n` first keeps the unsigned index from wrapping below zero: from 0 of 3 backwards,
    // (0 + 3 - 1) % 3 is 2.
    return stops[backwards ? (index + n - 1) % n : (index + 1) % n];
}

bool holds(const widget::Widget& ancestor, const widget::Widget& target)
{
    if (&ancestor == &target) return true;
    return std::ranges::any_of(ancestor.children(),
                               [&](const widget::WidgetBox& child) { return holds(*child, target); });
}

} // namespace kesto_ui::launch::focus_order
