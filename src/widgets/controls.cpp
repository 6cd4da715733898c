/*
 * A switch that reports activation instead of changing itself. Pointer release, key press and
 * accessibility action all end in emit_intent, which pushes the stored intent onto the shared
 * queue. None of them touches on_, which is set at construction and only read for painting and
 * accessibility. Hover and focus are the state that changes here, and each real change asks for a
 * redraw.
 */
#include "widgets/controls.hpp"

#include "widgets/leaf_layout.hpp"

#include <kesto_ui/widgets/toggle.hpp>

namespace ambro::widgets::controls {

Switch::Switch(SharedPendingInvocations pending, ControlIntent intent, bool on)
    : pending_(std::move(pending)), intent_(std::move(intent)), on_(on)
{
}

// Callable only on an rvalue, so it chains on a temporary; the result is moved out and the source
// should not be used afterwards.
Switch Switch::with_id(std::string id) &&
{
    id_ = std::move(id);
    return std::move(*this);
}

Switch Switch::with_label(std::string label) &&
{
    label_ = std::move(label);
    return std::move(*this);
}

void Switch::emit_intent()
{
    // Without a queue the activation is dropped, though callers still treat it as handled. intent_
    // is not moved, so it can be sent again.
    if (pending_) pending_->push_invocation(intent_);
}

std::optional<std::string_view> Switch::id() const
{
    // The view points into id_, so it must not outlive this switch or a change of its id.
    if (!id_) return std::nullopt;
    return std::string_view(*id_);
}

layout::NodeId Switch::build_layout(layout::Tree& tree, const kesto_ui::widget::LayoutContext&,
                                    kesto_ui::widget::NodeRegistry& registry)
{
    return register_leaf(tree, registry, *this,
                         fixed_leaf_style(layout::Dimension::points(46), layout::Dimension::points(26)));
}

void Switch::draw(kesto_ui::Scene& scene, const kesto_ui::Affine& transform, kesto_ui::text_render::TextRenderer&,
                  const kesto_ui::Theme& theme, kesto_ui::widget::DrawContext& context)
{
    kesto_ui::widget::toggle::Toggle::paint(scene, transform, theme, bounds_, on_, hovered_,
                                            focused_ && context.focus_ring);
}

void Switch::handle_event(kesto_ui::widget::EventContext& event, layout::NodeId node)
{
    using namespace kesto_ui;
    // Event positions are divided by the scale before the test against bounds_: at scale 2, (60,
    // 20) is tested as (30, 10). A scale of zero or less counts as 1.
    double scale = event.scale_factor > 0 ? event.scale_factor : 1.0;
    auto inside = [&](Point at) { return bounds_.contains(at.x / scale, at.y / scale); };
    if (const auto* moved = std::get_if<PointerMoved>(&event.event)) {
        set_hovered(inside(moved->position));
    } else if (const auto* pressed = std::get_if<PointerPressed>(&event.event)) {
        // A switch built since the last motion learns where the pointer is from the press itself.
        if (pressed->button == PointerButton::Primary) set_hovered(inside(pressed->position));
    } else if (const auto* released = std::get_if<PointerReleased>(&event.event)) {
        // The release relies on hovered_ from earlier motion or press events and does not test its
        // own position.
        if (released->button != PointerButton::Primary || !hovered_ || event.handled) return;
        emit_intent();
        event.focus_request = node;
        event.handled = true;
    } else if (const auto* key = std::get_if<KeyInput>(&event.event)) {
        // Keyboard users toggle the focused switch as they would a button.
        bool activation_key = key->key == NamedKey::Enter || key->key == NamedKey::Space;
        // Ignoring repeats means a held key sends one intent, not a stream.
        if (!key->pressed || key->repeat || !activation_key || !focused_ || event.handled) return;
        emit_intent();
        event.handled = true;
    }
}

void Switch::set_hovered(bool hovered)
{
    // Returning early when nothing changed avoids a redraw for every pointer motion.
    if (hovered == hovered_) return;
    hovered_ = hovered;
    needs_redraw_ = true;
}

void Switch::restore_pointer(std::optional<kesto_ui::Point> pointer, bool)
{
    // A missing pointer clears the hover.
    set_hovered(pointer && bounds_.contains(pointer->x, pointer->y));
}

std::uint8_t Switch::cursor_shape(double x, double y) const
{
    return bounds_.contains(x, y) ? kesto_ui::widget::cursor_pointer : kesto_ui::widget::no_cursor_preference;
}

void Switch::set_focus(bool focused)
{
    if (focused == focused_) return;
    focused_ = focused;
    needs_redraw_ = true;
}

std::optional<kesto_ui::a11y::AccessNode> Switch::accessibility() const
{
    return kesto_ui::widget::toggle::toggle_accessibility(on_, focused_, true, label_, bounds_);
}

bool Switch::perform_action(kesto_ui::a11y::Action action)
{
    // Other actions return false and send nothing; accepted ones need neither hover nor focus.
    if (action != kesto_ui::a11y::Action::Default && action != kesto_ui::a11y::Action::Activate) return false;
    emit_intent();
    return true;
}

} // namespace ambro::widgets::controls
