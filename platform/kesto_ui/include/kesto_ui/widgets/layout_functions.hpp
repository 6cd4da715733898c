#pragma once

#include "kesto_ui/paint/geometry.hpp"

#include <layout/tree.hpp>

namespace kesto_ui::widget {

// These three treat a missing node as a broken invariant of the widget tree, never an input
// error: they report the engine's error and abort.
layout::NodeId new_leaf_node(layout::Tree& tree, layout::Style style);
layout::Layout node_layout(const layout::Tree& tree, layout::NodeId node);
// The node's box moved by the origin (x, y).
Rect node_rect(const layout::Tree& tree, layout::NodeId node, double x, double y);

// A container that fills its parent and may shrink to nothing along `direction`: the style the
// scroll area and the navigation split start from.
layout::Style fill_parent_style(layout::FlexDirection direction);

[[noreturn]] void layout_invariant_broken(layout::Error error);

} // namespace kesto_ui::widget
