/*
 * Base behaviour of a widget tree: most answers are gathered from the children, and a widget with
 * something of its own to say overrides the method. Queries for commits, animation and wake
 * deadlines skip inert children, while those about redrawing look at the children in view. Action
 * bindings are collected by mutual recursion between `control_action_bindings` and
 * `child_action_bindings`.
 */
#include "kesto_ui/widgets/widget.hpp"

#include <algorithm>

namespace kesto_ui::widget {

void Widget::sync(FrameContext&) {}

Size Widget::measure(std::optional<float>, layout::AvailableSpace, text_render::TextRenderer&) { return {}; }

void Widget::draw_with_presence(Scene& scene, const Affine& transform, text_render::TextRenderer& text,
                                const Theme& theme, DrawContext& context, const PresenceContext& presence)
{
    // Touching the visible rectangle is not overlapping it.
    if (presence.visible && bounds().overlap_area(*presence.visible) <= 0) return;
    draw(scene, transform, text, theme, context);
}

void Widget::handle_event(EventContext&, layout::NodeId) {}

// The base ignores the view rectangle and places the widget as `apply_layout` would.
void Widget::place_in_view(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y, const Rect&)
{
    apply_layout(tree, node, origin_x, origin_y);
}

// The base scrolls nothing: it reports whether `target` lies below this widget, giving overrides
// on the way down a chance to bring it into view. The widget itself is not compared.
bool Widget::reveal_descendant(const Widget& target)
{
    return std::ranges::any_of(
        children_mut(), [&](WidgetBox& child) { return child.get() == &target || child->reveal_descendant(target); });
}

bool has_focusable_descendant(const Widget& widget)
{
    return std::ranges::any_of(widget.children(), [](const WidgetBox& child) {
        return child->is_focusable() || has_focusable_descendant(*child);
    });
}

std::uint8_t cursor_at(const Widget& widget, double x, double y)
{
    // A point outside the bounds ends the search here, so a child reaching beyond its parent is
    // not found there.
    if (!widget.bounds().contains(x, y)) return no_cursor_preference;
    auto children = widget.children_in_view();
    // Overlays are asked before the other children, and within each pass the last child comes
    // first. A child without a preference lets the search go on to those behind it.
    for (bool overlay_layer : {true, false}) {
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            if ((*child)->is_overlay() != overlay_layer) continue;
            if (auto shape = cursor_at(**child, x, y); shape != no_cursor_preference) return shape;
        }
    }
    return widget.cursor_shape(x, y);
}

std::optional<Tooltip> Widget::tooltip_at(double x, double y) const
{
    Rect box = bounds();
    if (!box.contains(x, y)) return std::nullopt;
    auto text = tooltip();
    // An empty text counts as no tooltip.
    if (!text || text->empty()) return std::nullopt;
    return Tooltip{box, std::string(*text)};
}

std::optional<ControlInvocation> Widget::take_control_invocation()
{
    for (auto& child : children_mut()) {
        if (child->is_inert()) continue;
        // Stops at the first child that has one; later siblings are not asked and can answer on a
        // following call.
        if (auto invocation = child->take_control_invocation()) return invocation;
    }
    return std::nullopt;
}

std::vector<ControlBindingMetadata> semantic_action_bindings(const std::optional<a11y::AccessNode>& node)
{
    if (!node || !node->name || node->name->empty()) return {};
    if (node->role != a11y::Role::Button && node->role != a11y::Role::Switch) return {};
    // The entry carries a name but no binding, so `has_action_control_bindings` does not count it.
    return {ControlBindingMetadata{*node->name, std::nullopt}};
}

void Widget::for_each_child(const ChildVisitor& visit) const
{
    for (const auto& child : children()) visit(*child);
}

std::vector<ControlBindingMetadata> Widget::child_action_bindings() const
{
    std::vector<ControlBindingMetadata> bindings;
    for_each_child([&](const Widget& child) {
        auto list = child.control_action_bindings();
        std::move(list.begin(), list.end(), std::back_inserter(bindings));
    });
    return bindings;
}

std::vector<ControlBindingMetadata> Widget::control_action_bindings() const
{
    // The widget's own entry comes before those of its descendants, which follow in child order.
    auto bindings = semantic_action_bindings(accessibility());
    auto from_children = child_action_bindings();
    std::move(from_children.begin(), from_children.end(), std::back_inserter(bindings));
    return bindings;
}

OperationResult Widget::perform_operation(OperationKind kind, const OperationInvocation& invocation)
{
    if (!kind) return OperationOutcome::NotHandled;
    for (auto& child : children_mut()) {
        auto result = child->perform_operation(kind, invocation);
        // An error ends the walk just as a handled operation does; later children are asked only
        // after `NotHandled`.
        if (!result || *result == OperationOutcome::Handled) return result;
    }
    return OperationOutcome::NotHandled;
}

bool Widget::has_action_control_bindings() const
{
    auto bindings = control_action_bindings();
    return std::ranges::any_of(bindings, [](const ControlBindingMetadata& m) { return m.binding.has_value(); });
}

void Widget::refresh_control_action_availability(const AvailableActions& available)
{
    for (auto& child : children_mut()) child->refresh_control_action_availability(available);
}

// The walks below run over the whole tree every frame: they read the children directly and stop at
// the first answer.
bool Widget::needs_commit() const
{
    return std::ranges::any_of(children(), [](const WidgetBox& c) { return !c->is_inert() && c->needs_commit(); });
}

bool Widget::needs_animation_frame() const
{
    return std::ranges::any_of(children(),
                               [](const WidgetBox& c) { return !c->is_inert() && c->needs_animation_frame(); });
}

std::optional<WakeInstant> Widget::next_wake_deadline() const
{
    std::optional<WakeInstant> earliest;
    for (const auto& child : children()) {
        if (child->is_inert()) continue;
        auto deadline = child->next_wake_deadline();
        // Keeps the smaller deadline: children answering 30, none and 20 give 20.
        if (deadline && (!earliest || *deadline < *earliest)) earliest = deadline;
    }
    return earliest;
}

bool Widget::needs_redraw() const
{
    return std::ranges::any_of(children_in_view(), [](const WidgetBox& c) { return c->needs_redraw(); });
}

void Widget::collect_damage(std::vector<Rect>& damage) const
{
    // Damage is the whole widget, even when a single child asked for the redraw. An override can
    // report smaller rectangles.
    if (needs_redraw()) damage.push_back(bounds());
}

void Widget::mark_drawn()
{
    // Covers the same children as `needs_redraw`; one out of view is not told it was drawn, so a
    // pending redraw is not cleared from here.
    for (auto& child : children_in_view_mut()) child->mark_drawn();
}

bool Widget::is_layout_dirty() const
{
    // Inert children count here, unlike in the commit and animation walks.
    return std::ranges::any_of(children(), [](const WidgetBox& c) { return c->is_layout_dirty(); });
}

bool Widget::layout_needs_measure() const
{
    if (is_layout_dirty()) return true;
    // Asked separately, since a child may need measuring without its layout being dirty.
    return std::ranges::any_of(children(), [](const WidgetBox& c) { return c->layout_needs_measure(); });
}

} // namespace kesto_ui::widget
