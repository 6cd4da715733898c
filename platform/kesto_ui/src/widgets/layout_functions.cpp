/*
 * Shared helpers between widgets and the layout tree: they create leaves, read solved boxes and
 * stop the program when a lookup fails.
 */
#include "kesto_ui/widgets/layout_functions.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

namespace kesto_ui::widget {

// Does not return: callers dereference their result right after the check, so it must end the
// process.
void layout_invariant_broken(layout::Error error)
{
    fmt::print(stderr, "kesto_ui: layout tree out of step with the widget tree: {}\n", layout::describe(error));
    std::abort();
}

layout::NodeId new_leaf_node(layout::Tree& tree, layout::Style style) { return tree.new_leaf(std::move(style)); }

layout::Layout node_layout(const layout::Tree& tree, layout::NodeId node)
{
    auto computed = tree.layout_of(node);
    if (!computed) layout_invariant_broken(computed.error());
    return *computed;
}

// The solved location is relative to the parent, so x and y are the parent's origin: 100 plus a
// location of 8 and a width of 50 spans 108 to 158.
Rect node_rect(const layout::Tree& tree, layout::NodeId node, double x, double y)
{
    auto l = node_layout(tree, node);
    double x0 = x + l.location.x;
    double y0 = y + l.location.y;
    return {x0, y0, x0 + l.size.width, y0 + l.size.height};
}

layout::Style fill_parent_style(layout::FlexDirection direction)
{
    layout::Style style;
    style.direction = direction;
    style.width = layout::Dimension::percent(1.0f);
    style.height = layout::Dimension::percent(1.0f);
    style.grow = 1;
    style.shrink = 1;
    // A zero basis and minimum height let the node become shorter than its content.
    style.basis = layout::Dimension::points(0);
    style.min_height = layout::Dimension::points(0);
    return style;
}

} // namespace kesto_ui::widget
