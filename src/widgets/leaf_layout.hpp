#pragma once

#include <kesto_ui/paint/geometry.hpp>
#include <kesto_ui/widgets/layout_functions.hpp>
#include <kesto_ui/widgets/node_registry.hpp>
#include <kesto_ui/widgets/widget.hpp>

#include <layout/tree.hpp>

namespace ambro::widgets {

// The style of a leaf that neither grows nor shrinks, at the given size.
inline layout::Style fixed_leaf_style(layout::Dimension width, layout::Dimension height)
{
    layout::Style style;
    style.grow = 0;
    style.shrink = 0;
    style.width = width;
    style.height = height;
    return style;
}

inline layout::NodeId register_leaf(layout::Tree& tree, kesto_ui::widget::NodeRegistry& registry,
                                    kesto_ui::widget::Widget& widget, const layout::Style& style)
{
    auto node = kesto_ui::widget::new_leaf_node(tree, style);
    registry.insert(node, widget);
    return node;
}

// Stores the node's rectangle; answers whether it moved or changed size.
inline bool place_leaf(kesto_ui::Rect& bounds, const layout::Tree& tree, layout::NodeId node, double x, double y)
{
    kesto_ui::Rect placed = kesto_ui::widget::node_rect(tree, node, x, y);
    bool changed = placed != bounds;
    bounds = placed;
    return changed;
}

} // namespace ambro::widgets
