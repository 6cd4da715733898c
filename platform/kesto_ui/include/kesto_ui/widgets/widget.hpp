#pragma once

#include "kesto_ui/paint/forward.hpp"
#include "kesto_ui/paint/geometry.hpp"
#include "kesto_ui/widgets/a11y.hpp"
#include "kesto_ui/widgets/action_emitter.hpp"
#include "kesto_ui/widgets/contexts.hpp"
#include "kesto_ui/widgets/node_registry.hpp"
#include "kesto_ui/widgets/operations.hpp"
#include "kesto_ui/widgets/window_hooks.hpp"

#include "kesto_actions/resource.hpp"
#include "kesto_actions/search_catalog.hpp"

#include <layout/tree.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kesto_ui::widget {

using WidgetBox = std::unique_ptr<Widget>;
using WakeInstant = std::chrono::steady_clock::time_point;

inline constexpr std::uint8_t cursor_pointer = 3;
inline constexpr std::uint8_t no_cursor_preference = 255;

inline constexpr std::uint8_t no_permission_restriction = 255;

// What a widget keeps across a rebuild of the view tree, saved and restored by widget id: the
// editing state of a text input, the offsets of a scroll area.
struct WidgetState {
    std::size_t caret = 0;
    std::size_t anchor = 0;
    double offset_x = 0;
    double offset_y = 0;

    friend bool operator==(const WidgetState&, const WidgetState&) = default;
};

using SearchProviderHandle = std::shared_ptr<kesto_actions::search::SearchProvider>;
using ChildVisitor = std::function<void(const Widget&)>;

struct Tooltip {
    Rect bounds;
    std::string text;

    friend bool operator==(const Tooltip&, const Tooltip&) = default;
};

// Every node of the view tree. The kit's loop drives the root and containers pass each call on
// to their children; a type overrides only what it does differently from the defaults here,
// most of which walk `children`. UI thread only.
class Widget {
public:
    virtual ~Widget() = default;

    virtual std::string_view type_name() const = 0;
    virtual std::string_view name() const = 0;
    virtual std::optional<std::string_view> id() const { return std::nullopt; }

    // The widget as a player that negotiates fullscreen with the window, if it is one.
    virtual const PlayerWindowHooks* window_hooks() const { return nullptr; }
    virtual PlayerWindowHooks* window_hooks_mut() { return nullptr; }

    // Frame cycle.
    virtual void sync(FrameContext& frame);
    // Time-driven state (animations); answers whether anything changed.
    virtual bool update(WakeInstant /*now*/) { return false; }
    virtual layout::NodeId build_layout(layout::Tree& tree, const LayoutContext& context, NodeRegistry& registry) = 0;
    // Content size of a measured leaf for the known width, if any, and the offered width.
    virtual Size measure(std::optional<float> known_width, layout::AvailableSpace available_width,
                         text_render::TextRenderer& text);
    // A chance to change the own node's style without rebuilding; answers whether it did.
    virtual bool adjust_layout_style(layout::Tree& /*tree*/, layout::NodeId /*node*/) { return false; }
    // After a first solve: a chance to change the layout from measured sizes; answers whether it did.
    virtual bool adjust_layout_with_measure(layout::Tree& /*tree*/, layout::NodeId /*node*/) { return false; }
    virtual void apply_layout(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y) = 0;
    // Placing again after the origin alone moved (a scroll): only what lies within `view`, in window
    // coordinates, before or after the move needs its box; what stays outside may keep the box it had.
    // The default places everything.
    virtual void place_in_view(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y,
                               const Rect& view);
    virtual void draw(Scene& scene, const Affine& transform, text_render::TextRenderer& text, const Theme& theme,
                      DrawContext& context) = 0;
    // Skips a widget that does not overlap the visible rectangle, else draws it.
    virtual void draw_with_presence(Scene& scene, const Affine& transform, text_render::TextRenderer& text,
                                    const Theme& theme, DrawContext& context, const PresenceContext& presence);
    virtual void handle_event(EventContext& event, layout::NodeId node);

    // Children in layout, input and drawing order.
    virtual std::span<const WidgetBox> children() const { return {}; }
    virtual std::span<WidgetBox> children_mut() { return {}; }
    // The children that may show: a container that a scroll placed only in part leaves out those it
    // left outside the view, which are neither drawn, asked for a redraw nor marked drawn.
    virtual std::span<const WidgetBox> children_in_view() const { return children(); }
    virtual std::span<WidgetBox> children_in_view_mut() { return children_mut(); }
    virtual void for_each_child(const ChildVisitor& visit) const;
    virtual bool reveal_descendant(const Widget& target);

    virtual Rect bounds() const = 0;
    virtual std::optional<Rect> child_clip_rect() const { return std::nullopt; }

    // Pointer, focus and accessibility.
    virtual std::uint8_t cursor_shape(double /*x*/, double /*y*/) const { return no_cursor_preference; }
    virtual std::optional<std::string_view> tooltip() const { return std::nullopt; }
    virtual std::optional<Tooltip> tooltip_at(double x, double y) const;
    virtual bool is_focusable() const { return false; }
    virtual void set_focus(bool /*focused*/) {}
    virtual bool has_focus() const { return false; }
    virtual std::optional<a11y::AccessNode> accessibility() const { return std::nullopt; }
    virtual bool perform_action(a11y::Action /*action*/) { return false; }
    virtual std::optional<Rect> ime_cursor_rect() const { return std::nullopt; }
    virtual std::optional<std::string> presence_key() const { return std::nullopt; }
    // Pointer state the launcher carries across a rebuild, so a fresh control knows the pointer is
    // over it and that the press it replaces is still held.
    virtual bool holds_press() const { return false; }
    virtual void restore_pointer(std::optional<Point> /*pointer*/, bool /*pressed*/) {}

    // State that survives a rebuild, by widget id.
    virtual std::optional<WidgetState> get_state() const { return std::nullopt; }
    virtual void set_state(const WidgetState& /*state*/) {}
    virtual std::optional<TextReview> text_review() const { return std::nullopt; }

    // Action system.
    virtual std::optional<ControlInvocation> take_control_invocation();
    virtual std::vector<ControlBindingMetadata> control_action_bindings() const;
    virtual bool has_action_control_bindings() const;
    virtual void refresh_control_action_availability(const AvailableActions& available);
    virtual std::vector<std::string> operation_contracts() const { return {}; }
    // Offered to the children in order when this widget does not handle it; an invocation without
    // a declared kind is never handled.
    virtual OperationResult perform_operation(OperationKind kind, const OperationInvocation& invocation);
    OperationResult dispatch_operation(OperationKind kind, const OperationInvocation& invocation)
    {
        return perform_operation(kind, invocation);
    }
    virtual std::optional<PendingDispatch> take_pending_dispatch() { return std::nullopt; }
    virtual std::vector<kesto_actions::Resource> action_resources() const { return {}; }
    virtual std::vector<SearchProviderHandle> search_providers() const { return {}; }
    virtual std::uint8_t permission_scope() const { return no_permission_restriction; }

    // Scheduling and damage.
    // Whether nothing in this subtree ever syncs, animates, wakes the loop, asks for a commit, queues an
    // invocation or changes the structure, so that those walks of every frame pass it by. Asked once the
    // tree is built; a true answer holds until it is built again.
    virtual bool is_inert() const { return false; }
    // Whether, while its box lies outside the frame's reach and it was synced since it was last placed,
    // this subtree syncs nothing and has nothing for the walks `is_inert` names (a picture that waits to
    // come into reach), so that a container a scroll placed in part passes it by where it was left.
    // Asked once the tree is built; a true answer holds until it is built again.
    virtual bool rests_out_of_reach() const { return is_inert(); }
    virtual bool needs_commit() const;
    virtual bool needs_idle_sync() const { return false; }
    virtual bool wants_pointer_capture() const { return false; }
    virtual bool is_overlay() const { return false; }
    virtual bool needs_animation_frame() const;
    virtual std::optional<WakeInstant> next_wake_deadline() const;
    virtual bool take_structure_dirty() { return false; }
    virtual bool needs_redraw() const;
    virtual void collect_damage(std::vector<Rect>& damage) const;
    virtual void mark_drawn();
    // Whether a solve is wanted. An answer changes only when the widget is built or placed, so that a
    // container may keep its children's answers from their placing.
    virtual bool is_layout_dirty() const;
    virtual bool layout_needs_measure() const;

    // What the widget keeps on disk apart from the library document. Asked when the user quits and
    // again while the quit waits: writes what is not saved yet and answers why some of it could
    // not be (the quit then waits, since the changes would be lost).
    virtual std::optional<std::string> save_for_quit() { return std::nullopt; }

protected:
    // The children's bindings in child order, without the widget's own.
    std::vector<ControlBindingMetadata> child_action_bindings() const;
};

// The bindings an accessibility node implies: a named control that announces itself as a button
// or a switch reports itself under its name, with no action bound.
std::vector<ControlBindingMetadata> semantic_action_bindings(const std::optional<a11y::AccessNode>& node);

// Whether a widget below this one can take focus: a control around other controls leaves focus to them.
bool has_focusable_descendant(const Widget& widget);

// The cursor the widgets at (x, y) ask for, or no preference: found by following only the boxes that
// hold the point, the children drawn last (overlays, then the later ones) asked first, each before
// the widget around it.
std::uint8_t cursor_at(const Widget& widget, double x, double y);

} // namespace kesto_ui::widget
