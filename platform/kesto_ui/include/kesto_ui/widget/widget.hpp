#pragma once

#include "kesto_ui/a11y.hpp"
#include "kesto_ui/forward.hpp"
#include "kesto_ui/geometry.hpp"
#include "kesto_ui/widget/action_emitter.hpp"
#include "kesto_ui/widget/contexts.hpp"
#include "kesto_ui/widget/node_registry.hpp"

#include <layout/tree.hpp>

#include <chrono>
#include <cstdint>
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

    // Frame cycle.
    virtual void sync(FrameContext& frame);
    virtual layout::NodeId build_layout(layout::Tree& tree, const LayoutContext& context, NodeRegistry& registry) = 0;
    // Content size of a measured leaf for the known width, if any, and the offered width.
    virtual Size measure(std::optional<float> known_width, layout::AvailableSpace available_width,
                         text_render::TextRenderer& text);
    virtual void apply_layout(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y) = 0;
    virtual void draw(Scene& scene, const Affine& transform, text_render::TextRenderer& text, const Theme& theme,
                      DrawContext& context) = 0;
    // Skips a widget that does not overlap the visible rectangle, else draws it.
    virtual void draw_with_presence(Scene& scene, const Affine& transform, text_render::TextRenderer& text,
                                    const Theme& theme, DrawContext& context, const PresenceContext& presence);
    virtual void draw_overlay(Scene& scene, const Affine& transform, text_render::TextRenderer& text,
                              const Theme& theme, DrawContext& context);
    virtual void handle_event(EventContext& event, layout::NodeId node);

    // Children in layout, input and drawing order.
    virtual std::span<const WidgetBox> children() const { return {}; }
    virtual std::span<WidgetBox> children_mut() { return {}; }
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

    // Action system.
    virtual std::optional<ControlInvocation> take_control_invocation();
    virtual std::vector<ControlBindingMetadata> control_action_bindings() const;
    virtual bool has_action_control_bindings() const;
    virtual void refresh_control_action_availability(const AvailableActions& available);

    // Scheduling and damage.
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
    virtual bool is_layout_dirty() const;
    virtual bool layout_needs_measure() const;
};

} // namespace kesto_ui::widget
