/*
 * Lays a rail beside a content pane, and turns the rail into a drawer over the content when the
 * split is narrower than compact_threshold. build_layout makes a row of two nodes, a wrapper
 * holding the rail and then the content. Once the tree is solved, adjust_layout_with_measure picks
 * the mode from the width, and apply_layout places both children. Content is drawn first so that
 * the drawer covers it, while events reach a visible rail first.
 */
#include "kesto_ui/widgets/nav_split.hpp"

#include "kesto_ui/paint/color.hpp"
#include "kesto_ui/paint/scene.hpp"
#include "kesto_ui/paint/theme.hpp"
#include "kesto_ui/widgets/layout_functions.hpp"

#include <algorithm>

namespace kesto_ui::widget::nav_split {

NavSplit::NavSplit(WidgetBox rail, WidgetBox content) : children_{std::move(rail), std::move(content)} {}

void NavSplit::sync(FrameContext& frame)
{
    for (auto& child : children_) child->sync(frame);
}

// Used both by build_layout and by the switch of mode, so a tree built later starts in the mode
// chosen last.
layout::Style NavSplit::rail_style() const
{
    layout::Style style;
    style.direction = layout::FlexDirection::Column;
    // Zero width gives a hidden docked rail's space to the content while its nodes stay in the
    // tree.
    style.width = layout::Dimension::points(rail_shown ? rail_width : 0);
    style.height = layout::Dimension::percent(1.0f);
    style.shrink = 0;
    style.overflow_x = layout::Overflow::Hidden;
    // Absolute takes the wrapper out of the row, so the content gets the full width. The width is
    // rail_width whatever rail_shown says, because the drawer slides at its full size.
    if (compact_) {
        auto zero = layout::Dimension::points(0);
        style.position = layout::Position::Absolute;
        style.inset = {zero, zero, layout::Dimension::automatic(), zero};
        style.width = layout::Dimension::points(rail_width);
    }
    return style;
}

layout::NodeId NavSplit::build_layout(layout::Tree& tree, const LayoutContext& context, NodeRegistry& registry)
{
    text_scale_ = context.theme.text_scale;
    layout::NodeId rail_node = rail().build_layout(tree, context, registry);
    layout::NodeId content_node = content().build_layout(tree, context, registry);
    // The rail's own node sits inside a wrapper whose style this split owns.
    std::array<layout::NodeId, 1> rail_children{rail_node};
    auto wrapper = tree.new_node(rail_style(), rail_children);
    if (!wrapper) layout_invariant_broken(wrapper.error());
    // The content takes what the rail leaves; the zero minimum width stops a long line inside it
    // from forcing the row wider.
    if (auto style = tree.style(content_node)) {
        style->grow = 1;
        style->shrink = 1;
        style->basis = layout::Dimension::points(0);
        style->min_width = layout::Dimension::points(0);
        (void)tree.set_style(content_node, *style);
    }
    layout::Style style = fill_parent_style(layout::FlexDirection::Row);
    style.align_items = layout::Align::Stretch;
    // The order is relied on elsewhere: index 0 is the wrapper and index 1 the content.
    std::array<layout::NodeId, 2> children{*wrapper, content_node};
    auto node = tree.new_node(style, children);
    if (!node) layout_invariant_broken(node.error());
    registry.insert(*node, *this);
    return *node;
}

// Returns true only when the mode changed, which means the wrapper has a new style and the solved
// boxes are stale. A width equal to compact_threshold stays docked.
bool NavSplit::adjust_layout_with_measure(layout::Tree& tree, layout::NodeId node)
{
    auto l = tree.layout_of(node);
    auto child_nodes = tree.children(node);
    if (!l || !child_nodes || child_nodes->size() != 2) return false;
    bool compact = l->size.width < compact_threshold;
    if (compact == compact_) return false;
    compact_ = compact;
    (void)tree.set_style((*child_nodes)[0], rail_style());
    return true;
}

void NavSplit::apply_layout(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y)
{
    bounds_ = node_rect(tree, node, origin_x, origin_y);
    auto child_nodes = tree.children(node);
    if (!child_nodes || child_nodes->size() != 2) return;
    Rect wrapper = node_rect(tree, (*child_nodes)[0], bounds_.x0, bounds_.y0);
    if (auto rail_nodes = tree.children((*child_nodes)[0]); rail_nodes && !rail_nodes->empty()) {
        // A drawer slides in from the left edge by its open fraction; a hidden rail lies wholly
        // left of it, out of the window, so none of its controls is a stop of the focus.
        double width = node_rect(tree, (*rail_nodes)[0], 0, 0).width();
        // A drawer follows open_fraction alone; a docked rail is either fully in or fully out. A
        // rail 240 wide at a fraction of 0.25 is placed 180 to the left of the wrapper.
        double shown = compact_ ? std::clamp(double(open_fraction), 0.0, 1.0) : rail_shown ? 1.0 : 0.0;
        rail().apply_layout(tree, (*rail_nodes)[0], wrapper.x0 - (1.0 - shown) * width, wrapper.y0);
    }
    content().apply_layout(tree, (*child_nodes)[1], bounds_.x0, bounds_.y0);
}

void NavSplit::draw(Scene& scene, const Affine& transform, text_render::TextRenderer& text, const Theme& theme,
                    DrawContext& context)
{
    draw_with_presence(scene, transform, text, theme, context, PresenceContext{});
}

void NavSplit::draw_with_presence(Scene& scene, const Affine& transform, text_render::TextRenderer& text,
                                  const Theme& theme, DrawContext& context, const PresenceContext& presence)
{
    content().draw_with_presence(scene, transform, text, theme, context, presence);
    if (!rail_visible()) return;
    if (compact_) {
        // A scrim over the content says the drawer is modal.
        Color scrim{0, 0, 0, 0.4f * open_fraction};
        scene.fill(RoundedRect{bounds_, 0}, scrim, transform);
        scene.fill(RoundedRect{rail().bounds(), 0}, theme.panel, transform);
    }
    rail().draw_with_presence(scene, transform, text, theme, context, presence);
}

void NavSplit::handle_event(EventContext& event, layout::NodeId node)
{
    auto child_nodes = event.tree.children(node);
    if (!child_nodes || child_nodes->size() != 2) return;
    auto rail_nodes = event.tree.children((*child_nodes)[0]);
    bool rail_takes = rail_visible() && rail_nodes && !rail_nodes->empty();
    if (rail_takes) rail().handle_event(event, (*rail_nodes)[0]);
    // An open drawer is modal: the content under it gets nothing.
    if (compact_ && rail_takes) return;
    if (!event.handled) content().handle_event(event, (*child_nodes)[1]);
}

bool NavSplit::take_structure_dirty()
{
    // Both flags are taken before they are combined: a short-circuiting or would leave the
    // content's flag untaken whenever the rail was dirty.
    bool rail_dirty = rail().take_structure_dirty();
    bool content_dirty = content().take_structure_dirty();
    return rail_dirty || content_dirty;
}

} // namespace kesto_ui::widget::nav_split
