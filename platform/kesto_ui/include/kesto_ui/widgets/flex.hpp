#pragma once

#include "kesto_ui/paint/surface.hpp"
#include "kesto_ui/widgets/action_emitter.hpp"
#include "kesto_ui/widgets/intent_sink.hpp"
#include "kesto_ui/widgets/widget.hpp"

#include <any>
#include <array>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kesto_ui::widget::flex {

enum class Direction : std::uint8_t { Row, Column };

// For `justify` the fourth value distributes the space between the children.
enum class FlexAlign : std::uint8_t { Start, Center, End, Stretch, SpaceBetween = Stretch };

// Width or height of a container; `Percent` takes a fraction (0.92 is 92 percent).
struct Length {
    enum class Kind : std::uint8_t { Auto, Fill, Points, Percent };
    Kind kind = Kind::Auto;
    float value = 0;

    static constexpr Length automatic() { return {}; }
    static constexpr Length fill() { return {Kind::Fill, 1.0f}; }
    static constexpr Length points(float v) { return {Kind::Points, v}; }
    static constexpr Length percent(float fraction) { return {Kind::Percent, fraction}; }

    friend bool operator==(const Length&, const Length&) = default;
};

// The one container of the view tree: a flexbox row or column, a block flow or an auto-fill
// grid with an optional painted surface. Carrying an intent or an action binding makes it a
// control: focusable, clickable, keyboard-activated and announced as a button. Builders set
// the layout fields directly after construction.
class Flex final : public Widget {
public:
    explicit Flex(Direction direction);
    // Nothrow moves let lists of containers (cards, rows) grow by moving, never copying.
    Flex(Flex&&) noexcept = default;
    Flex& operator=(Flex&&) noexcept = default;
    static Flex row() { return Flex(Direction::Row); }
    static Flex column() { return Flex(Direction::Column); }

    Flex with_padding(float p) &&;
    Flex with_id(std::string id) &&;
    // The description (hover text) follows the label unless it was set before.
    Flex with_label(std::string label) &&;
    // Intent mode: activation pushes a copy of `intent` onto `pending`; `title` names the control.
    Flex bind_intent(std::shared_ptr<IntentSink> pending, std::any intent, std::string title) &&;
    // Emitter mode: replaces intent mode.
    Flex with_action_binding(ActionBinding binding) &&;

    template <std::derived_from<Widget> W>
    Flex with_child(W child) &&
    {
        children_.push_back(std::make_unique<W>(std::move(child)));
        return std::move(*this);
    }
    template <std::derived_from<Widget> W>
    Flex with_child_if(bool condition, W child) &&
    {
        if (condition) children_.push_back(std::make_unique<W>(std::move(child)));
        return std::move(*this);
    }
    Flex with_boxed_child(WidgetBox child) &&;

    bool is_control() const { return intent_.has_value() || emitter_.has_value(); }
    // Queues the intent or emits the binding's invocation; false when there was nothing to do
    // or the binding could not build its invocation.
    bool activate();

    // Layout fields.
    std::optional<surface::Surface> surface;
    std::optional<surface::Surface> hover_surface;
    std::optional<std::string> label;
    std::optional<std::string> description;
    // A two-state control (a filter chip) announces whether it is on.
    std::optional<bool> checked;
    std::optional<float> min_width;
    std::optional<float> min_height;
    std::optional<float> max_width;
    std::optional<float> grid_min_column;
    Length width;
    Length height;
    std::array<float, 4> padding{}; // left, top, right, bottom
    float gap = 0;
    float grow = 0;
    float shrink = 0;
    Direction direction;
    bool wrap = false;
    bool block = false;
    bool clip = false;
    bool captures_pointer = false;
    bool overlay = false;
    FlexAlign align_items;
    FlexAlign justify = FlexAlign::Start;

    // The engine style this container lays out with at the given text scale.
    layout::Style layout_style(float text_scale) const;

    // Widget.
    std::string_view type_name() const override { return "ambro::widgets::flex::Flex"; }
    std::string_view name() const override { return "Flex"; }
    std::optional<std::string_view> id() const override;
    void sync(FrameContext& frame) override;
    layout::NodeId build_layout(layout::Tree& tree, const LayoutContext& context, NodeRegistry& registry) override;
    void apply_layout(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y) override;
    void place_in_view(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y,
                       const Rect& view) override;
    void draw(Scene& scene, const Affine& transform, text_render::TextRenderer& text, const Theme& theme,
              DrawContext& context) override;
    void draw_with_presence(Scene& scene, const Affine& transform, text_render::TextRenderer& text, const Theme& theme,
                            DrawContext& context, const PresenceContext& presence) override;
    void handle_event(EventContext& event, layout::NodeId node) override;
    std::span<const WidgetBox> children() const override { return children_; }
    std::span<WidgetBox> children_mut() override { return children_; }
    std::span<const WidgetBox> children_in_view() const override;
    std::span<WidgetBox> children_in_view_mut() override;
    Rect bounds() const override { return bounds_; }
    std::uint8_t cursor_shape(double x, double y) const override;
    std::optional<std::string_view> tooltip() const override;
    bool is_focusable() const override { return is_control(); }
    void set_focus(bool focused) override;
    bool has_focus() const override { return focused_; }
    std::optional<a11y::AccessNode> accessibility() const override;
    bool perform_action(a11y::Action action) override;
    bool holds_press() const override { return pressed_; }
    void restore_pointer(std::optional<Point> pointer, bool pressed) override;
    std::optional<ControlInvocation> take_control_invocation() override;
    std::vector<ControlBindingMetadata> control_action_bindings() const override;
    void refresh_control_action_availability(const AvailableActions& available) override;
    bool wants_pointer_capture() const override;
    bool is_overlay() const override { return overlay; }
    bool take_structure_dirty() override;
    bool is_inert() const override { return inert_; }
    bool rests_out_of_reach() const override { return !emitter_ && children_rest_; }
    bool needs_animation_frame() const override;
    std::optional<WakeInstant> next_wake_deadline() const override;
    bool needs_redraw() const override;
    void mark_drawn() override;
    bool is_layout_dirty() const override;

    bool hovered() const { return hovered_; }
    bool pressed() const { return pressed_; }
    const std::optional<ActionEmitter>& emitter() const { return emitter_; }
    // The runs of children placed since the last sync, which the next one asks: as many as the
    // placements left apart, not as many as there were.
    std::size_t unsynced_runs() const { return unsynced_.size(); }

private:
    struct Span {
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    // Sets the own box from the solved layout.
    void place_self(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y);
    void note_extents(const layout::Tree& tree, std::span<const layout::NodeId> nodes);
    // The children whose boxes may reach into `view` with the own top at `top`: those outside the
    // span do not.
    Span within(double top, const Rect& view) const;
    // `in_view_` within the children.
    Span in_view() const;
    // Adds `span` to runs kept sorted and apart, joining those it meets: as many runs as the
    // placements left apart, however often the same children are placed.
    static void add_span(std::vector<Span>& spans, Span span);
    // Sets `awake_` from the children in view and those placed since the last sync.
    void settle_awake();
    // The children the frame's walks ask, in order.
    template <class Self, class Visit>
    static void each_awake(Self& self, Visit&& visit);
    void route_to_layer(EventContext& event, std::span<const layout::NodeId> nodes, bool overlay_layer);
    // Pointer motion goes to the children under the pointer and to those that held it at the last
    // pointer event, which may be hovered: the others would only answer that it is not over them.
    void route_motion(EventContext& event, std::span<const layout::NodeId> nodes, Point at);
    // The children whose boxes hold `at` (logical pixels), in order; those the extents place above or
    // below it are not asked.
    std::vector<std::size_t> children_under(Point at) const;
    void handle_control_event(EventContext& event, layout::NodeId node);
    void set_hovered(bool hovered);
    template <class DrawChild>
    void draw_common(Scene& scene, const Theme& theme, const DrawContext& context, DrawChild&& draw_child);

    std::vector<WidgetBox> children_;
    std::optional<std::any> intent_;
    std::shared_ptr<IntentSink> pending_;
    std::optional<ActionEmitter> emitter_;
    std::optional<std::string> id_;
    Rect bounds_;
    bool hovered_ = false;
    bool pressed_ = false;
    bool focused_ = false;
    bool needs_redraw_ = true;
    // Per child, below the own top as last solved: the least top of it and those after it, and the
    // greatest bottom of it and those before it. Both run down the page however the children lie
    // (cards of a row centred at different heights), so that a scroll finds by bisection the
    // children that may be in view.
    std::vector<std::pair<float, float>> extents_;
    // The children that may show in the last view: all of them after a full placement. Those a
    // scroll left outside it keep the boxes they had, which lie outside that view.
    Span in_view_{0, SIZE_MAX};
    // The children's answer to `is_layout_dirty` as they were last placed; asked anew while unknown
    // (not placed since built).
    std::optional<bool> layout_dirty_;
    // No binding of its own and only inert children, known once built.
    bool inert_ = false;
    // Every child inert or resting out of reach, known once built: a scroll that placed this only in
    // part leaves the frame's walks (sync, invocations, structure, animation, wakes) to the children
    // in view and those placed since the last sync (`awake_`, sorted and apart); otherwise they ask
    // every child.
    bool children_rest_ = false;
    std::vector<Span> unsynced_{Span{0, SIZE_MAX}};
    std::vector<Span> awake_{Span{0, SIZE_MAX}};
    // The children that held the pointer at the last pointer event routed here, in order; unknown
    // once built, when the next motion goes to every child.
    std::optional<std::vector<std::size_t>> pointed_;
};

} // namespace kesto_ui::widget::flex
