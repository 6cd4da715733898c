#include "kesto_ui/widgets/scrollable.hpp"

#include "kesto_ui/paint/scene.hpp"
#include "kesto_ui/paint/theme.hpp"
#include "kesto_ui/widgets/layout_functions.hpp"

#include <base/fnv.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace kesto_ui::widget::scrollable {
namespace {

// Where a pointer event goes when it lies outside the viewport: far from every child, so
// scrolled-away controls lose their hover and are never pressed through the clip.
constexpr Point nowhere{-1e9, -1e9};

std::optional<Point> pointer_position(const InputEvent& event)
{
    if (const auto* e = std::get_if<PointerMoved>(&event)) return e->position;
    if (const auto* e = std::get_if<PointerPressed>(&event)) return e->position;
    if (const auto* e = std::get_if<PointerReleased>(&event)) return e->position;
    return std::nullopt;
}

} // namespace

Scrollable::Scrollable(WidgetBox child) : child_(std::move(child)), offset_(std::make_shared<ScrollOffset>()) {}

Scrollable Scrollable::with_persisted_offset(SharedOffset offset) &&
{
    if (offset) offset_ = std::move(offset);
    return std::move(*this);
}

void Scrollable::sync(FrameContext& frame)
{
    const std::optional<Rect> outer = frame.reach;
    Rect reach = bounds_;
    if (scrolled_up_)
        reach.y0 -= bounds_.height();
    else
        reach.y1 += bounds_.height();
    if (outer) {
        reach = {std::max(reach.x0, outer->x0), std::max(reach.y0, outer->y0), std::min(reach.x1, outer->x1),
                 std::min(reach.y1, outer->y1)};
        // Nothing of the area is within the outer reach: an empty rectangle, not an inverted one.
        if (reach.x1 < reach.x0 || reach.y1 < reach.y0) reach = {};
    }
    frame.reach = reach;
    child_->sync(frame);
    frame.reach = outer;
}

layout::NodeId Scrollable::build_layout(layout::Tree& tree, const LayoutContext& context, NodeRegistry& registry)
{
    // The tree is built anew: its nodes are not placed until the next solve.
    placed_in_ = {};
    layout::NodeId child = child_->build_layout(tree, context, registry);
    // The child keeps its content height: it is never squeezed into the viewport.
    if (auto style = tree.style(child)) {
        style->shrink = 0;
        (void)tree.set_style(child, *style);
    }
    layout::Style style = fill_parent_style(layout::FlexDirection::Column);
    style.overflow_x = layout::Overflow::Hidden;
    style.overflow_y = layout::Overflow::Hidden;
    std::array<layout::NodeId, 1> children{child};
    auto node = tree.new_node(style, children);
    if (!node) layout_invariant_broken(node.error());
    registry.insert(*node, *this);
    return *node;
}

// A whole number: offsets stay whole, so every move, the one that meets the end included, is a
// copy of pixels rather than a repaint of the whole area.
double Scrollable::max_offset() const { return std::max(0.0, std::ceil(content_height_ - bounds_.height())); }

void Scrollable::place_child(const layout::Tree& tree, layout::NodeId node)
{
    placed_in_ = {&tree, node};
    partly_placed_ = false;
    auto child_nodes = tree.children(node);
    if (!child_nodes || child_nodes->empty()) return;
    child_->apply_layout(tree, (*child_nodes)[0], bounds_.x0, bounds_.y0 - offset_->y);
    // Placed again where it stands, the content learns what is in view: once the whole page has been
    // synced where it lies, the walks of the next frames and steps ask that alone.
    child_->place_in_view(tree, (*child_nodes)[0], bounds_.x0, bounds_.y0 - offset_->y, scroll_view());
}

// The view a scroll places is the viewport and a viewport past the edge the content moves toward: what
// is drawn, and where pictures are wanted (the frame's reach), always has its true box. What the move
// leaves behind is placed a last time as it leaves.
Rect Scrollable::scroll_view() const
{
    Rect view = bounds_;
    if (scrolled_up_)
        view.y0 -= bounds_.height();
    else
        view.y1 += bounds_.height();
    return view;
}

void Scrollable::place_child_in_view(const layout::Tree& tree, layout::NodeId node)
{
    placed_in_ = {&tree, node};
    partly_placed_ = true;
    auto child_nodes = tree.children(node);
    if (!child_nodes || child_nodes->empty()) return;
    child_->place_in_view(tree, (*child_nodes)[0], bounds_.x0, bounds_.y0 - offset_->y, scroll_view());
}

void Scrollable::apply_layout(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y)
{
    Rect next = node_rect(tree, node, origin_x, origin_y);
    bool changed = next != bounds_;
    bounds_ = next;
    if (auto child_nodes = tree.children(node); child_nodes && !child_nodes->empty()) {
        auto l = node_layout(tree, (*child_nodes)[0]);
        content_height_ = l.location.y + std::max(l.size.height, l.content_size.height);
    }
    // A persisted offset from a longer page, or a shrunken window, is pulled back into range.
    float clamped = float(std::clamp(double(offset_->y), 0.0, max_offset()));
    changed = changed || clamped != offset_->y;
    offset_->y = clamped;
    if (changed) {
        needs_redraw_ = true;
        moved_only_ = false;
    }
    place_child(tree, node);
}

bool Scrollable::scroll_by(double dy, const layout::Tree* tree, layout::NodeId node)
{
    double next = std::clamp(double(offset_->y) + dy, 0.0, max_offset());
    if (next == offset_->y) return false;
    scrolled_up_ = next < offset_->y;
    // Content that was unchanged before the move only moved: its pixels can be moved too, so the
    // marks the move leaves on it are cleared. Content changed before stays marked, and the viewport
    // is painted whole.
    bool only_moved = (!needs_redraw_ || moved_only_) && tree && !child_->needs_redraw();
    offset_->y = float(next);
    needs_redraw_ = true;
    if (tree) {
        place_child_in_view(*tree, node);
        ++scroll_placements_;
    }
    if (only_moved) child_->mark_drawn();
    moved_only_ = only_moved;
    return true;
}

void Scrollable::handle_event(EventContext& event, layout::NodeId node)
{
    double scale = event.scale_factor > 0 ? event.scale_factor : 1.0;
    auto position = pointer_position(event.event);
    if (position) pointer_ = Point{position->x / scale, position->y / scale};

    if (const auto* wheel = std::get_if<WheelScrolled>(&event.event)) {
        if (event.handled || !pointer_ || !bounds_.contains(pointer_->x, pointer_->y)) return;
        double dy = wheel->lines ? wheel->dy * line_height : wheel->dy / scale;
        // A positive delta (wheel rolled away from the user) goes back toward the top.
        if (scroll_by(-dy, &event.tree, node)) event.handled = true;
        return;
    }

    auto child_nodes = event.tree.children(node);
    if (!child_nodes || child_nodes->empty()) return;
    if (position && !bounds_.contains(pointer_->x, pointer_->y)) {
        InputEvent outside = PointerMoved{nowhere};
        EventContext moved{outside, event.modifiers, event.handled, event.focus_request,
                           1.0,     event.tree,      event.dispatch};
        if (std::holds_alternative<PointerMoved>(event.event)) child_->handle_event(moved, (*child_nodes)[0]);
        return;
    }
    child_->handle_event(event, (*child_nodes)[0]);
    // Keys nothing inside took scroll the area, as the wheel does.
    if (const auto* key = std::get_if<KeyInput>(&event.event); key && key->pressed && !event.handled) {
        if (auto dy = key_scroll(*key, event.modifiers); dy && scroll_by(*dy, &event.tree, node)) event.handled = true;
    }
}

// A rebuilt area has heard of no motion yet: without this the wheel over it did nothing until the
// pointer moved.
void Scrollable::restore_pointer(std::optional<Point> pointer, bool /*pressed*/) { pointer_ = pointer; }

std::optional<double> Scrollable::key_scroll(const KeyInput& key, const Modifiers& modifiers) const
{
    double page = std::max(double(line_height), bounds_.height() - double(line_height));
    switch (key.key) {
    case NamedKey::ArrowDown: return line_height;
    case NamedKey::ArrowUp: return -line_height;
    case NamedKey::PageDown: return page;
    case NamedKey::PageUp: return -page;
    case NamedKey::Space: return modifiers.shift ? -page : page;
    case NamedKey::Home: return -double(offset_->y);
    case NamedKey::End: return max_offset() - double(offset_->y);
    default: return std::nullopt;
    }
}

void Scrollable::draw(Scene& scene, const Affine& transform, text_render::TextRenderer& text, const Theme& theme,
                      DrawContext& context)
{
    draw_with_presence(scene, transform, text, theme, context, PresenceContext{bounds_});
}

void Scrollable::draw_with_presence(Scene& scene, const Affine& transform, text_render::TextRenderer& text,
                                    const Theme& theme, DrawContext& context, const PresenceContext& presence)
{
    Rect visible = bounds_;
    if (presence.visible) {
        const Rect& outer = *presence.visible;
        visible = {std::max(visible.x0, outer.x0), std::max(visible.y0, outer.y0), std::min(visible.x1, outer.x1),
                   std::min(visible.y1, outer.y1)};
        if (visible.width() <= 0 || visible.height() <= 0) return;
    }
    // Half a viewport past the edge the content moves toward: the next row of cards at the least.
    if (context.ahead) {
        double band = bounds_.height() / 2;
        visible = scrolled_up_ ? Rect{visible.x0, bounds_.y0 - band, visible.x1, bounds_.y0}
                               : Rect{visible.x0, bounds_.y1, visible.x1, bounds_.y1 + band};
    }
    scene.push_layer(RoundedRect{bounds_, 0}, 1.0, transform);
    child_->draw_with_presence(scene, transform, text, theme, context, PresenceContext{visible});
    scene.pop_layer();
    paint_scrollbar(scene, transform, theme);
}

void Scrollable::paint_scrollbar(Scene& scene, const Affine& transform, const Theme& theme) const
{
    auto bar = thumb();
    if (!bar) return;
    Color color = theme.secondary_text;
    color.a *= 0.5f;
    // Kept as a picture of its size and colour: a step copies it where it stands instead of smoothing
    // its rounded ends again.
    const std::array<float, 4> channels{color.r, color.g, color.b, color.a};
    std::uint64_t key = base::fnv1a_64("scrollbar thumb") ^
                        base::fnv1a_64({reinterpret_cast<const char*>(channels.data()), sizeof channels});
    scene.push_kept(key, *bar, transform);
    scene.fill(RoundedRect{*bar, bar->width() / 2}, color, transform);
    scene.pop_layer();
}

std::optional<Rect> Scrollable::thumb() const
{
    double viewport = bounds_.height();
    if (content_height_ <= viewport || viewport <= 0) return std::nullopt;
    double inset = 3;
    double track = viewport - 2 * inset;
    double thumb = std::max(24.0, track * viewport / content_height_);
    double travel = track - thumb;
    // On whole pixels, so that one picture of the thumb serves every place it stops at.
    double y = std::round(bounds_.y0 + inset + (max_offset() > 0 ? travel * offset_->y / max_offset() : 0));
    double w = std::max(2.0, double(scrollbar_width) / 2 - 1);
    double x = bounds_.x1 - inset - w;
    return Rect{x, y, x + w, y + thumb};
}

bool Scrollable::reveal_descendant(const Widget& target)
{
    if (child_.get() != &target && !child_->reveal_descendant(target)) return false;
    // A target the scrolls left outside the view has an old box: everything is placed first.
    if (partly_placed_ && placed_in_.tree) place_child(*placed_in_.tree, placed_in_.node);
    Rect box = target.bounds();
    double dy = 0;
    if (box.y0 < bounds_.y0)
        dy = box.y0 - bounds_.y0;
    else if (box.y1 > bounds_.y1)
        dy = std::min(box.y1 - bounds_.y1, box.y0 - bounds_.y0);
    // Placed again at the next layout pass.
    if (dy != 0) {
        offset_->y = float(std::clamp(double(offset_->y) + dy, 0.0, max_offset()));
        needs_redraw_ = true;
        moved_only_ = false;
    }
    return true;
}

std::optional<a11y::AccessNode> Scrollable::accessibility() const
{
    return a11y::AccessNode::with_optional_name(a11y::Role::ScrollArea, std::nullopt, bounds_);
}

std::optional<WidgetState> Scrollable::get_state() const
{
    return WidgetState{.offset_x = offset_->x, .offset_y = offset_->y};
}

void Scrollable::set_state(const WidgetState& state)
{
    offset_->x = float(state.offset_x);
    offset_->y = float(std::max(0.0, state.offset_y));
    needs_redraw_ = true;
    moved_only_ = false;
}

std::optional<Scrollable::Repaint> Scrollable::repaint() const
{
    if (!needs_redraw_) return std::nullopt;
    if (!moved_only_) return Repaint{};
    return Repaint{false, double(offset_->y) - drawn_offset_};
}

std::optional<Rect> Scrollable::scrollbar_after_move(double dy) const
{
    std::optional<Rect> rows;
    auto add = [&](double y0, double y1) {
        // A pixel more each way: the thumb's rounded ends are smoothed across pixel edges.
        rows = rows ? Rect{0, std::min(rows->y0, y0 - 1), 0, std::max(rows->y1, y1 + 1)} : Rect{0, y0 - 1, 0, y1 + 1};
    };
    if (drawn_thumb_) add(drawn_thumb_->y0 - dy, drawn_thumb_->y1 - dy);
    if (auto now = thumb()) add(now->y0, now->y1);
    if (!rows) return std::nullopt;
    Rect column{std::max(bounds_.x0, bounds_.x1 - double(scrollbar_width)), std::max(rows->y0, bounds_.y0), bounds_.x1,
                std::min(rows->y1, bounds_.y1)};
    if (column.width() <= 0 || column.height() <= 0) return std::nullopt;
    return column;
}

void Scrollable::mark_drawn()
{
    needs_redraw_ = false;
    moved_only_ = false;
    drawn_offset_ = offset_->y;
    drawn_thumb_ = thumb();
    child_->mark_drawn();
}

} // namespace kesto_ui::widget::scrollable
