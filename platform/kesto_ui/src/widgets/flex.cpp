/*
 * Lays out, draws and routes events for a container of child widgets, and acts as a button when it
 * is a control. build_layout creates the nodes, apply_layout or place_in_view then sets the
 * bounds, and drawing and pointer routing read them. Ranges of child indices keep long pages
 * cheap: in_view_ is what gets drawn, unsynced_ is what was placed since the last sync, and awake_
 * is what sync and the other walks ask. settle_awake derives awake_ from the other two, so it has
 * to follow a change to either.
 */
#include "kesto_ui/widgets/flex.hpp"

#include "kesto_ui/paint/scene.hpp"
#include "kesto_ui/paint/theme.hpp"
#include "kesto_ui/widgets/layout_functions.hpp"

#include <algorithm>
#include <iterator>
#include <limits>

namespace kesto_ui::widget::flex {
namespace {

// The Percent value goes through unscaled, on the same scale where Fill is 1.0.
layout::Dimension dimension_of(const Length& length)
{
    switch (length.kind) {
    case Length::Kind::Fill: return layout::Dimension::percent(1.0f);
    case Length::Kind::Points: return layout::Dimension::points(length.value);
    case Length::Kind::Percent: return layout::Dimension::percent(length.value);
    case Length::Kind::Auto: break;
    }
    return layout::Dimension::automatic();
}

// No limit becomes automatic, while a limit of 0 is still passed on as zero points.
layout::Dimension limit_of(const std::optional<float>& limit)
{
    return limit ? layout::Dimension::points(*limit) : layout::Dimension::automatic();
}

// SpaceBetween has no meaning across the axis and falls through to Start.
layout::Align align_of(FlexAlign align)
{
    switch (align) {
    case FlexAlign::Center: return layout::Align::Center;
    case FlexAlign::End: return layout::Align::End;
    case FlexAlign::Stretch: return layout::Align::Stretch;
    case FlexAlign::Start: break;
    }
    return layout::Align::Start;
}

// Stretch is not a way to distribute children along the axis, so it ends as Start.
layout::Justify justify_of(FlexAlign align)
{
    switch (align) {
    case FlexAlign::Center: return layout::Justify::Center;
    case FlexAlign::End: return layout::Justify::End;
    case FlexAlign::SpaceBetween: return layout::Justify::SpaceBetween;
    case FlexAlign::Start: break;
    }
    return layout::Justify::Start;
}

// Reported for a bound control that has no id; all such controls share this one key.
constexpr std::string_view unnamed_control_key = "ambro.custom-control";

} // namespace

// A row centres its children vertically by default, while a column keeps them at its start edge.
Flex::Flex(Direction direction)
    : direction(direction), align_items(direction == Direction::Row ? FlexAlign::Center : FlexAlign::Start)
{
}

Flex Flex::with_padding(float p) &&
{
    padding = {p, p, p, p};
    return std::move(*this);
}

Flex Flex::with_id(std::string id) &&
{
    id_ = std::move(id);
    return std::move(*this);
}

// The label doubles as the description only when none was set before. The text is copied there
// first, because the next step moves it away.
Flex Flex::with_label(std::string text) &&
{
    if (!description) description = text;
    label = std::move(text);
    return std::move(*this);
}

// A control has one source of action: this and with_action_binding each clear what the other set,
// so the later call wins. The title replaces both label and description, unlike in with_label,
// which keeps an earlier description.
Flex Flex::bind_intent(std::shared_ptr<IntentSink> pending, std::any intent, std::string title) &&
{
    pending_ = std::move(pending);
    intent_ = std::move(intent);
    emitter_.reset();
    label = title;
    description = std::move(title);
    return std::move(*this);
}

// Label and description stay as they were; only the action changes.
Flex Flex::with_action_binding(ActionBinding binding) &&
{
    pending_.reset();
    intent_.reset();
    emitter_.emplace(std::move(binding));
    return std::move(*this);
}

// A null child is dropped here, which lets the loops over children_ dereference without a check.
Flex Flex::with_boxed_child(WidgetBox child) &&
{
    if (child) children_.push_back(std::move(child));
    return std::move(*this);
}

// The result says whether anything was sent, and callers use it to decide whether the event counts
// as handled. The intent is not moved out, so a second press can push it again.
bool Flex::activate()
{
    if (emitter_) return emitter_->emit().has_value();
    if (intent_ && pending_) {
        pending_->push_intent(*intent_);
        return true;
    }
    return false;
}

// The view points into id_, so it lasts only as long as this widget and its id do.
std::optional<std::string_view> Flex::id() const
{
    if (!id_) return std::nullopt;
    return std::string_view(*id_);
}

// Translates the container's settings into one layout style. A minimum grid column takes
// precedence over block, and block over flex.
layout::Style Flex::layout_style(float text_scale) const
{
    layout::Style style;
    if (grid_min_column) {
        style.display = layout::Display::Grid;
        // Columns widen with larger text but never shrink below the set minimum: 200 becomes 300
        // at a text scale of 1.5 and stays 200 at 0.8.
        style.grid_columns = layout::AutoFillColumns{*grid_min_column * std::max(text_scale, 1.0f)};
    } else {
        style.display = block ? layout::Display::Block : layout::Display::Flex;
    }
    style.direction = direction == Direction::Row ? layout::FlexDirection::Row : layout::FlexDirection::Column;
    style.wrap = wrap;
    style.align_items = align_of(align_items);
    style.justify_content = justify_of(justify);
    style.column_gap = gap;
    style.row_gap = gap;
    style.padding = {padding[0], padding[1], padding[2], padding[3]};
    style.width = dimension_of(width);
    style.height = dimension_of(height);
    style.min_width = limit_of(min_width);
    style.min_height = limit_of(min_height);
    style.max_width = limit_of(max_width);
    style.grow = grow;
    style.shrink = shrink;
    // With a zero basis, growing siblings share the whole space by their grow factors. An
    // automatic basis would first give each its content size and share only what is left.
    style.basis = grow > 0 ? layout::Dimension::points(0) : layout::Dimension::automatic();
    if (clip) style.overflow_x = style.overflow_y = layout::Overflow::Hidden;
    // Absolute with zero insets covers the containing box and takes no room from the siblings in
    // the flow.
    if (captures_pointer || overlay) {
        auto zero = layout::Dimension::points(0);
        style.position = layout::Position::Absolute;
        style.inset = {zero, zero, zero, zero};
    }
    return style;
}

// Visits the awake children that are not inert, in index order, until a visit returns true. Self
// is a template parameter so that const and mutable walks share the loop. A span may end at
// SIZE_MAX, meaning up to the last child, hence the clamp.
template <class Self, class Visit>
void Flex::each_awake(Self& self, Visit&& visit)
{
    for (Span span : self.awake_) {
        std::size_t end = std::min(span.end, self.children_.size());
        for (std::size_t i = span.begin; i < end; ++i) {
            if (!self.children_[i]->is_inert() && visit(*self.children_[i])) return;
        }
    }
}

// Keeps the runs sorted, disjoint and not even touching, so a walk meets each child once. Adding
// {3, 5} to {0, 3} and {8, 10} gives {0, 5} and {8, 10}: the first run ends where the new one
// starts and is merged, the second begins past its end. An empty span adds nothing.
void Flex::add_span(std::vector<Span>& spans, Span span)
{
    if (span.begin >= span.end) return;
    // The first run that ends at or after the new one's start; it and those after it that begin
    // before the new one's end are taken into it.
    auto first = std::ranges::lower_bound(spans, span.begin, {}, &Span::end);
    auto last = first;
    for (; last != spans.end() && last->begin <= span.end; ++last) {
        span.begin = std::min(span.begin, last->begin);
        span.end = std::max(span.end, last->end);
    }
    // erase returns the place where the merged runs stood, which is where the new run belongs;
    // with nothing to merge it erases nothing and the order still holds.
    spans.insert(spans.erase(first, last), span);
}

// If even one child does not rest out of reach, every child has to be asked, so one open-ended run
// replaces the rest.
void Flex::settle_awake()
{
    if (!children_rest_) {
        awake_ = {Span{0, SIZE_MAX}};
        return;
    }
    // Copied rather than moved, since unsynced_ must last until the next sync while the view may
    // still change.
    awake_ = unsynced_;
    add_span(awake_, in_view_);
}

// What was placed out of view has now been synced there, out of reach: from here on the walks ask
// the children in view alone.
void Flex::sync(FrameContext& frame)
{
    // The walk runs over awake_ before unsynced_ is cleared. The other way round, children placed
    // out of view would miss the sync, and settling during the walk would replace the vector being
    // iterated.
    each_awake(*this, [&](Widget& child) {
        child.sync(frame);
        return false;
    });
    unsynced_.clear();
    settle_awake();
}

// Children build first because the parent node is made from their ids. The order of child nodes
// follows children_, and later code pairs the two by index.
layout::NodeId Flex::build_layout(layout::Tree& tree, const LayoutContext& context, NodeRegistry& registry)
{
    std::vector<layout::NodeId> child_nodes;
    child_nodes.reserve(children_.size());
    for (auto& child : children_) child_nodes.push_back(child->build_layout(tree, context, registry));
    auto node = tree.new_node(layout_style(context.theme.text_scale), child_nodes);
    if (!node) layout_invariant_broken(node.error());
    registry.insert(*node, *this);
    layout_dirty_.reset();
    // A container with an emitter is not inert, as the walks must reach it to collect its
    // invocation. Without one, an empty container is inert, since the test over no children holds.
    inert_ = !emitter_ && std::ranges::all_of(children_, [](const WidgetBox& c) { return c->is_inert(); });
    children_rest_ = std::ranges::all_of(children_, [](const WidgetBox& c) { return c->rests_out_of_reach(); });
    // Nothing is placed yet, so all children count as in view and unsynced until a placement
    // narrows the range.
    in_view_ = {0, SIZE_MAX};
    unsynced_ = {in_view_};
    settle_awake();
    // With no remembered indices, the next pointer motion goes to all children instead of to a
    // selection from the old layout.
    pointed_.reset();
    return *node;
}

// Layout positions are relative to the parent, so the origin passed in is the parent's top left
// corner.
void Flex::place_self(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y)
{
    auto l = node_layout(tree, node);
    double x0 = origin_x + l.location.x;
    double y0 = origin_y + l.location.y;
    // Overflowing content widens the box, so hit tests and culling cover it.
    bounds_ = {x0, y0, x0 + std::max(l.size.width, l.content_size.width),
               y0 + std::max(l.size.height, l.content_size.height)};
}

// Places every child, in view or not, and opens the ranges again, so the next sync reaches them
// all.
void Flex::apply_layout(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y)
{
    place_self(tree, node, origin_x, origin_y);
    in_view_ = {0, SIZE_MAX};
    unsynced_ = {in_view_};
    settle_awake();
    // Left empty if the nodes cannot be read or their number differs from the children, which
    // makes place_in_view fall back to placing everything.
    extents_.clear();
    auto child_nodes = tree.children(node);
    if (!child_nodes) return;
    std::size_t n = std::min(child_nodes->size(), children_.size());
    for (std::size_t i = 0; i < n; ++i) children_[i]->apply_layout(tree, (*child_nodes)[i], bounds_.x0, bounds_.y0);
    note_extents(tree, *child_nodes);
    // Cached after the children are placed, so that later calls need not walk a long page.
    layout_dirty_ = Widget::is_layout_dirty();
}

// Stores for each child the highest top from it onwards and the lowest bottom up to it. Both
// sequences never decrease, even if children overlap or are out of order, so within can search
// them by halving. Tops 0, 30, 20 with bottoms 40, 35, 50 give the pairs (0, 40), (20, 40) and
// (20, 50).
void Flex::note_extents(const layout::Tree& tree, std::span<const layout::NodeId> nodes)
{
    if (nodes.size() != children_.size()) return;
    extents_.resize(nodes.size());
    float lowest = -std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        auto l = node_layout(tree, nodes[i]);
        lowest = std::max(lowest, l.location.y + std::max(l.size.height, l.content_size.height));
        extents_[i] = {l.location.y, lowest};
    }
    // Runs backwards over neighbouring pairs, so each top already includes those after it; zero or
    // one child needs no step.
    for (std::size_t i = nodes.size(); i-- > 1;)
        extents_[i - 1].first = std::min(extents_[i - 1].first, extents_[i].first);
}

// Finds the run of children that can meet the view vertically, edges included. With rows 40 high
// from 0 and a view from 50 to 90, row 0 ends at 40 and is skipped, and row 3 starts at 120 and
// ends the run: {1, 3}. The run may hold a child that misses the view, but leaves out none that
// meets it.
Flex::Span Flex::within(double top, const Rect& view) const
{
    auto begin = std::ranges::partition_point(extents_, [&](const auto& e) { return top + e.second < view.y0; });
    auto end =
        std::ranges::partition_point(begin, extents_.end(), [&](const auto& e) { return top + e.first <= view.y1; });
    return {std::size_t(begin - extents_.begin()), std::size_t(end - extents_.begin())};
}

// Only the children in view before or after the move are placed; a jump passes over those between,
// which stay outside the view where they were.
void Flex::place_in_view(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y,
                         const Rect& view)
{
    // Read before place_self overwrites the bounds, because the old top is needed to find what was
    // in view before the move.
    double before = bounds_.y0;
    place_self(tree, node, origin_x, origin_y);
    auto child_nodes = tree.children(node);
    if (!child_nodes) return;
    std::size_t n = std::min(child_nodes->size(), children_.size());
    // The children's answers change only where they are placed: a clean page stays clean unless one
    // placed now answers otherwise, and one found dirty before is asked again whole.
    bool was_dirty = layout_dirty_.value_or(true);
    layout_dirty_ = false;
    auto place = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            children_[i]->place_in_view(tree, (*child_nodes)[i], bounds_.x0, bounds_.y0, view);
            if (children_[i]->is_layout_dirty()) layout_dirty_ = true;
        }
        // What was placed is asked by the walks until the next sync has seen it where it is now. An
        // inert container is never asked nor synced: what it placed is not kept for a sync to come.
        if (children_rest_ && !inert_) add_span(unsynced_, {from, to});
    };
    if (was_dirty) layout_dirty_.reset();
    // Without an extent for each child there is nothing to search, so all are placed and count as
    // in view.
    if (extents_.size() != n) {
        place(0, n);
        in_view_ = {0, SIZE_MAX};
        settle_awake();
        return;
    }
    // The old range is worked out from the old top, then cut to what was recorded as in view last
    // time. After apply_layout that record is open-ended and cuts nothing.
    Span was = within(before, view);
    was = {std::max(was.begin, in_view_.begin), std::min(was.end, in_view_.end)};
    Span now = within(bounds_.y0, view);
    // After a jump the two runs lie apart: from {0, 5} to {40, 45}, ten children are placed and
    // the 35 between are left alone.
    if (was.begin < was.end && (was.end < now.begin || now.end < was.begin)) {
        place(was.begin, was.end);
        place(now.begin, now.end);
    } else if (was.begin < was.end) {
        // Overlapping or touching runs are placed as one: {0, 5} and {3, 8} become 0 to 8, so
        // children in both are placed once.
        place(std::min(was.begin, now.begin), std::max(was.end, now.end));
    } else {
        place(now.begin, now.end);
    }
    in_view_ = now;
    settle_awake();
}

// Both ends are clamped, so an open-ended range or one past the last child still gives a valid
// subspan.
Flex::Span Flex::in_view() const
{
    std::size_t end = std::min(in_view_.end, children_.size());
    return {std::min(in_view_.begin, end), end};
}

std::span<const WidgetBox> Flex::children_in_view() const
{
    Span shown = in_view();
    return std::span<const WidgetBox>(children_).subspan(shown.begin, shown.end - shown.begin);
}

std::span<WidgetBox> Flex::children_in_view_mut()
{
    Span shown = in_view();
    return std::span<WidgetBox>(children_).subspan(shown.begin, shown.end - shown.begin);
}

// Paints the surface first, then the ordinary children, then the overlays, so an overlay covers
// its siblings whatever its index. The clip layer encloses the children alone; the surface and
// focus ring are drawn outside it.
template <class DrawChild>
void Flex::draw_common(Scene& scene, const Theme& theme, const DrawContext& context, DrawChild&& draw_child)
{
    const auto& shown = hovered_ && hover_surface ? hover_surface : surface;
    if (shown) surface::paint_surface(scene, *shown, bounds_);
    if (clip) scene.push_layer(RoundedRect{bounds_, 0}, 1.0);
    for (auto& child : children_in_view_mut()) {
        if (!child->is_overlay()) draw_child(*child);
    }
    for (auto& child : children_in_view_mut()) {
        if (child->is_overlay()) draw_child(*child);
    }
    if (clip) scene.pop_layer();
    // Keyboard users see which control Enter or Space will press: a ring inside the bounds, so
    // a clipping parent never hides it.
    if (focused_ && context.focus_ring && is_control()) {
        // The corner radius shrinks with the ring's inset of 1, so a radius of 8 becomes 7 and the
        // curves stay parallel; a square corner stays at 0.
        const auto& shape = hover_surface ? hover_surface : surface;
        double radius = shape ? shape->radius : theme.control_radius;
        scene.stroke(RoundedRect{bounds_.inset(1), std::max(radius - 1, 0.0)}, theme.accent, 2.0);
    }
}

void Flex::draw(Scene& scene, const Affine& transform, text_render::TextRenderer& text, const Theme& theme,
                DrawContext& context)
{
    draw_common(scene, theme, context, [&](Widget& child) { child.draw(scene, transform, text, theme, context); });
}

void Flex::draw_with_presence(Scene& scene, const Affine& transform, text_render::TextRenderer& text,
                              const Theme& theme, DrawContext& context, const PresenceContext& presence)
{
    // bounds_ includes overflowing content, so this skips the subtree only when that content is
    // out of view too. With no visible area given, everything is drawn.
    if (presence.visible && bounds_.overlap_area(*presence.visible) <= 0) return;
    draw_common(scene, theme, context,
                [&](Widget& child) { child.draw_with_presence(scene, transform, text, theme, context, presence); });
}

// Offers the event to one layer of children, in index order, and stops as soon as one handles it.
void Flex::route_to_layer(EventContext& event, std::span<const layout::NodeId> nodes, bool overlay_layer)
{
    std::size_t n = std::min(nodes.size(), children_.size());
    for (std::size_t i = 0; i < n && !event.handled; ++i) {
        if (children_[i]->is_overlay() == overlay_layer) children_[i]->handle_event(event, nodes[i]);
    }
}

// Extents narrow the candidates by height, then the bounds decide. The indices come out in
// ascending order, which the set union in route_motion depends on.
std::vector<std::size_t> Flex::children_under(Point at) const
{
    Span span{0, children_.size()};
    if (extents_.size() == children_.size()) span = within(bounds_.y0, Rect{at.x, at.y, at.x, at.y});
    std::vector<std::size_t> under;
    for (std::size_t i = span.begin; i < span.end; ++i) {
        if (children_[i]->bounds().contains(at.x, at.y)) under.push_back(i);
    }
    return under;
}

// Sends a motion to the children under the pointer now and to those under it last time, which need
// it to drop their hover. Moving from child 2 to child 3 routes to both. pointed_ must be set
// before the call.
void Flex::route_motion(EventContext& event, std::span<const layout::NodeId> nodes, Point at)
{
    auto under = children_under(at);
    std::vector<std::size_t> routed;
    std::ranges::set_union(*pointed_, under, std::back_inserter(routed));
    std::size_t n = std::min(nodes.size(), children_.size());
    // Overlays come first, as in route_to_layer, since they are drawn on top.
    for (bool overlay_layer : {true, false}) {
        for (std::size_t i : routed) {
            if (event.handled) break;
            if (i < n && children_[i]->is_overlay() == overlay_layer) children_[i]->handle_event(event, nodes[i]);
        }
    }
    pointed_ = std::move(under);
}

// Children see the event before this container does, so an inner control can handle a press before
// an outer one. If a child wants pointer capture, it alone gets the event and the container's own
// handling is skipped.
void Flex::handle_event(EventContext& event, layout::NodeId node)
{
    if (auto child_nodes = event.tree.children(node)) {
        auto capturing = std::ranges::find_if(children_, [](const WidgetBox& c) { return c->wants_pointer_capture(); });
        if (capturing != children_.end()) {
            auto index = std::size_t(capturing - children_.begin());
            if (index < std::min(child_nodes->size(), children_.size())) {
                (*capturing)->handle_event(event, (*child_nodes)[index]);
            }
            return;
        }
        // Event positions are in device pixels and bounds in logical ones: 300 at a scale of 1.5
        // is 200. A scale that is not positive counts as 1.
        double scale = event.scale_factor > 0 ? event.scale_factor : 1.0;
        const auto* moved = std::get_if<PointerMoved>(&event.event);
        if (moved && pointed_) {
            route_motion(event, *child_nodes, {moved->position.x / scale, moved->position.y / scale});
        } else {
            route_to_layer(event, *child_nodes, true);
            route_to_layer(event, *child_nodes, false);
            // A press or a release hovers the controls under it as a motion there would.
            std::optional<Point> at;
            if (moved) at = moved->position;
            if (const auto* press = std::get_if<PointerPressed>(&event.event)) at = press->position;
            if (const auto* release = std::get_if<PointerReleased>(&event.event)) at = release->position;
            if (at) pointed_ = children_under({at->x / scale, at->y / scale});
        }
    }
    if (is_control()) handle_control_event(event, node);
    // A backdrop that is pressed to close it is modal: the wheel over it scrolls nothing beneath.
    if (overlay && hovered_ && is_control() && std::holds_alternative<WheelScrolled>(event.event)) event.handled = true;
}

// Handles the event for the control itself. A primary press arms it and the release activates it,
// so dragging off before letting go cancels the press.
void Flex::handle_control_event(EventContext& event, layout::NodeId node)
{
    double scale = event.scale_factor > 0 ? event.scale_factor : 1.0;
    auto inside = [&](Point at) { return bounds_.contains(at.x / scale, at.y / scale); };
    if (const auto* moved = std::get_if<PointerMoved>(&event.event)) {
        set_hovered(inside(moved->position));
    } else if (const auto* press = std::get_if<PointerPressed>(&event.event)) {
        // Resolved at the press position: a control built since the last motion has never been hovered.
        if (press->button != PointerButton::Primary || event.handled || !inside(press->position)) return;
        set_hovered(true);
        pressed_ = true;
        needs_redraw_ = true;
        // The innermost control takes focus; a panel around other controls leaves it to them.
        if (!event.focus_request && !has_focusable_descendant(*this)) event.focus_request = node;
    } else if (const auto* release = std::get_if<PointerReleased>(&event.event)) {
        if (release->button != PointerButton::Primary) return;
        // If activation sends nothing, the event stays unhandled and an enclosing control may
        // still act on it. The pressed state is dropped either way.
        if (pressed_ && hovered_ && !event.handled) event.handled = activate();
        pressed_ = false;
        needs_redraw_ = true;
    } else if (const auto* key = std::get_if<KeyInput>(&event.event)) {
        bool activation_key = key->key == NamedKey::Enter || key->key == NamedKey::Space;
        if (key->pressed && activation_key && focused_ && !event.handled && activate()) event.handled = true;
    }
}

void Flex::set_hovered(bool hovered)
{
    if (hovered == hovered_) return;
    hovered_ = hovered;
    needs_redraw_ = true;
}

// Sets hover and press state directly, without an event. The pointer is compared with the bounds
// unscaled, so it has to be in logical coordinates already.
void Flex::restore_pointer(std::optional<Point> pointer, bool pressed)
{
    if (!is_control()) return;
    set_hovered(pointer && bounds_.contains(pointer->x, pointer->y));
    pressed_ = pressed;
}

std::uint8_t Flex::cursor_shape(double x, double y) const
{
    return is_control() && bounds_.contains(x, y) ? cursor_pointer : no_cursor_preference;
}

std::optional<std::string_view> Flex::tooltip() const
{
    if (!is_control() || !description) return std::nullopt;
    return std::string_view(*description);
}

void Flex::set_focus(bool focused)
{
    if (focused == focused_) return;
    focused_ = focused;
    needs_redraw_ = true;
}

// Only a control is exposed, as a button; one without a label is announced as "Action".
std::optional<a11y::AccessNode> Flex::accessibility() const
{
    if (!is_control()) return std::nullopt;
    auto node = a11y::AccessNode::with_optional_name(a11y::Role::Button, label.value_or("Action"), bounds_);
    node.focusable = true;
    node.focused = focused_;
    node.checked = checked;
    return node;
}

// Default activates without needing focus or hover. Focus succeeds even if the control already has
// it, but asks for a redraw only on a change.
bool Flex::perform_action(a11y::Action action)
{
    if (!is_control()) return false;
    switch (action) {
    case a11y::Action::Default: return activate();
    case a11y::Action::Focus:
        if (!focused_) {
            focused_ = true;
            needs_redraw_ = true;
        }
        return true;
    case a11y::Action::Activate: break;
    }
    return false;
}

// Returns at most one invocation, its own before any child's. Children after the first that
// answers are not asked, so theirs wait for a later call.
std::optional<ControlInvocation> Flex::take_control_invocation()
{
    if (emitter_) {
        if (auto invocation = emitter_->take()) return invocation;
    }
    std::optional<ControlInvocation> taken;
    each_awake(*this, [&](Widget& child) { return (taken = child.take_control_invocation()).has_value(); });
    return taken;
}

std::vector<ControlBindingMetadata> Flex::control_action_bindings() const
{
    std::vector<ControlBindingMetadata> bindings;
    if (emitter_) bindings.push_back({id_.value_or(std::string(unnamed_control_key)), emitter_->binding()});
    auto from_children = child_action_bindings();
    std::move(from_children.begin(), from_children.end(), std::back_inserter(bindings));
    return bindings;
}

void Flex::refresh_control_action_availability(const AvailableActions& available)
{
    if (emitter_) emitter_->refresh_availability(available);
    Widget::refresh_control_action_availability(available);
}

// The answer rises through every container above the capturing widget, which is how handle_event
// finds its way down to it.
bool Flex::wants_pointer_capture() const
{
    return captures_pointer ||
           std::ranges::any_of(children_, [](const WidgetBox& c) { return c->wants_pointer_capture(); });
}

bool Flex::take_structure_dirty()
{
    bool dirty = false;
    each_awake(*this, [&](Widget& child) {
        // The child is asked on the left of the or, so that each one is asked even after dirty is
        // true; swapped, the walk would skip the rest.
        dirty = child.take_structure_dirty() || dirty;
        return false;
    });
    return dirty;
}

bool Flex::needs_animation_frame() const
{
    bool wanted = false;
    // The assigned value is also the result of the visit, so the first child that wants a frame
    // ends the walk.
    each_awake(*this, [&](const Widget& child) { return wanted = child.needs_animation_frame(); });
    return wanted;
}

// Every awake child is asked, because a later one may have an earlier deadline.
std::optional<WakeInstant> Flex::next_wake_deadline() const
{
    std::optional<WakeInstant> earliest;
    each_awake(*this, [&](const Widget& child) {
        auto deadline = child.next_wake_deadline();
        if (deadline && (!earliest || *deadline < *earliest)) earliest = deadline;
        return false;
    });
    return earliest;
}

bool Flex::needs_redraw() const { return needs_redraw_ || Widget::needs_redraw(); }

void Flex::mark_drawn()
{
    needs_redraw_ = false;
    Widget::mark_drawn();
}

// Uses the cached answer when there is one. build_layout clears it, and so does place_in_view when
// the page was not known to be clean.
bool Flex::is_layout_dirty() const { return layout_dirty_ ? *layout_dirty_ : Widget::is_layout_dirty(); }

} // namespace kesto_ui::widget::flex
