/*
 * Declares a two-state leaf widget that reports to the application through a shared queue instead
 * of a callback. The builder calls run on a temporary; after that the widget tree lays the switch
 * out, draws it and routes events, focus and accessibility actions to it. Hover and focus are kept
 * in the widget, while the on/off state is handed in from outside.
 */
#pragma once

#include "actions/intent.hpp"
#include "widgets/leaf_widget.hpp"
#include "widgets/pending_invocations.hpp"

#include <kesto_ui/widgets/widget.hpp>

#include <optional>
#include <string>

namespace ambro::widgets::controls {

// The on/off control of a settings row. It shows the state it was built with and never flips it
// itself: toggling queues its intent, and the next rebuild shows the model's new state.
class Switch final : public LeafWidget {
public:
    Switch(SharedPendingInvocations pending, ControlIntent intent, bool on);

    // The builders work on rvalues, so chain them right after construction; a named switch has to
    // be moved first.
    Switch with_id(std::string id) &&;
    Switch with_label(std::string label) &&;

    bool on() const { return on_; }
    const ControlIntent& intent() const { return intent_; }
    const std::optional<std::string>& label() const { return label_; }
    bool hovered() const { return hovered_; }
    // Queues a copy of the intent.
    void emit_intent();

    std::string_view type_name() const override { return "ambro::widgets::controls::Switch"; }
    std::string_view name() const override { return "Switch"; }
    std::optional<std::string_view> id() const override;
    layout::NodeId build_layout(layout::Tree& tree, const kesto_ui::widget::LayoutContext& context,
                                kesto_ui::widget::NodeRegistry& registry) override;
    void draw(kesto_ui::Scene& scene, const kesto_ui::Affine& transform, kesto_ui::text_render::TextRenderer& text,
              const kesto_ui::Theme& theme, kesto_ui::widget::DrawContext& context) override;
    void handle_event(kesto_ui::widget::EventContext& event, layout::NodeId node) override;
    std::uint8_t cursor_shape(double x, double y) const override;
    bool is_focusable() const override { return true; }
    void set_focus(bool focused) override;
    bool has_focus() const override { return focused_; }
    std::optional<kesto_ui::a11y::AccessNode> accessibility() const override;
    bool perform_action(kesto_ui::a11y::Action action) override;
    void restore_pointer(std::optional<kesto_ui::Point> pointer, bool pressed) override;

private:
    void set_hovered(bool hovered);
    // Shared ownership keeps the queue alive as long as a switch holds it.
    SharedPendingInvocations pending_;
    ControlIntent intent_;
    std::optional<std::string> id_;
    std::optional<std::string> label_;
    bool on_;
    // A freshly built switch starts neither hovered nor focused, whatever the one it replaces was.
    bool hovered_ = false;
    bool focused_ = false;
};

} // namespace ambro::widgets::controls
