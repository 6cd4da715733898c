/*
 * Wraps the widget tree's layout in a fixed-size frame node. `build_frame` must run first, since
 * `solve_frame` works on the node ids it returns and on the same tree and registry.
 */
#include "frame_layout.hpp"

#include "kesto_ui/widgets/widget.hpp"

#include <array>

namespace kesto_ui::launch {
namespace {

layout::Style frame_style(Size size)
{
    layout::Style frame;
    frame.width = layout::Dimension::points(float(size.width));
    frame.height = layout::Dimension::points(float(size.height));
    return frame;
}

} // namespace

BuiltFrame build_frame(widget::Widget& root, const widget::LayoutContext& context, Size size, layout::Tree& tree,
                       widget::NodeRegistry& registry)
{
    // Cleared together, because the registry pairs widgets with nodes of the old tree.
    tree.clear();
    registry.clear();
    layout::NodeId node = root.build_layout(tree, context, registry);
    std::array<layout::NodeId, 1> children{node};
    return {node, tree.new_node(frame_style(size), children)};
}

// The frame's style is set again from `size`, so a new size can be solved on existing nodes
// without rebuilding.
std::expected<void, layout::Error> solve_frame(widget::Widget& root, layout::NodeId root_node,
                                               layout::NodeId frame_node, Size size, Measured measured,
                                               layout::Tree& tree, widget::NodeRegistry& registry)
{
    (void)tree.set_style(frame_node, frame_style(size));
    layout::AvailableSize available{layout::AvailableSpace::definite(float(size.width)),
                                    layout::AvailableSpace::definite(float(size.height))};
    // A failed solve returns before any widget is moved.
    if (auto computed = tree.compute(frame_node, available); !computed) return computed;
    bool adjusted = false;
    if (measured == Measured::Adjust)
        registry.for_each([&](layout::NodeId node, widget::Widget& w) {
            // The call stands left of `||`, so each widget gets to adjust even after an earlier
            // one has.
            adjusted = w.adjust_layout_with_measure(tree, node) || adjusted;
        });
    if (adjusted) (void)tree.compute(frame_node, available);
    // Runs after the optional second solve, so widgets are placed once, from the final layout.
    root.apply_layout(tree, root_node, 0, 0);
    return {};
}

} // namespace kesto_ui::launch
