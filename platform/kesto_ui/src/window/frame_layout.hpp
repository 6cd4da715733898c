#pragma once

#include "kesto_ui/paint/geometry.hpp"
#include "kesto_ui/widgets/contexts.hpp"
#include "kesto_ui/widgets/node_registry.hpp"

#include <layout/tree.hpp>

#include <expected>

// The layout half of the frame host, shared by the window's loop and the off-screen frame: a widget
// tree's nodes built inside a frame node of the frame's size, and solved at it.
namespace kesto_ui::launch {

struct BuiltFrame {
    layout::NodeId root;
    // The node that holds the root at the frame's size; none when it could not be made.
    std::expected<layout::NodeId, layout::Error> frame;
};

// Builds `root`'s layout nodes afresh inside a frame node of `size`: what `tree` and `registry`
// held before is forgotten.
BuiltFrame build_frame(widget::Widget& root, const widget::LayoutContext& context, Size size, layout::Tree& tree,
                       widget::NodeRegistry& registry);

// Whether widgets that change their layout once measured (a split that turns compact) get a second
// solve. The window's loop gives it; the off-screen frame solves once, as its reference pictures
// were made (in them a narrow window's split stays wide).
enum class Measured { Adjust, Keep };

// Solves the nodes `build_frame` made at `size` and places the widgets.
std::expected<void, layout::Error> solve_frame(widget::Widget& root, layout::NodeId root_node,
                                               layout::NodeId frame_node, Size size, Measured measured,
                                               layout::Tree& tree, widget::NodeRegistry& registry);

} // namespace kesto_ui::launch
