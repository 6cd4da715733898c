#include "loop.hpp"

#include "focus_order.hpp"

#include <algorithm>

namespace kesto_ui::launch {

// Tab and Shift+Tab walk the stops in reading order; inside a modal overlay the arrow keys do
// too. A stop scrolled out of sight is brought into view.
bool Loop::move_focus(const InputEvent& event, Modifiers modifiers)
{
    const auto* key = std::get_if<KeyInput>(&event);
    if (!key || !key->pressed) return false;
    bool backwards = false;
    if (key->key == NamedKey::Tab)
        backwards = modifiers.shift;
    else if ((key->key == NamedKey::ArrowDown || key->key == NamedKey::ArrowUp) &&
             focus_order::modal_overlay(*root_, window_rect()))
        backwards = key->key == NamedKey::ArrowUp;
    else
        return false;
    focus(focus_order::step(focus_order::tab_stops(*root_, window_rect()), focused_, backwards));
    painter_.set_focus_ring(true);
    if (focused_ && root_->reveal_descendant(*focused_)) needs_solve_ = true;
    return true;
}

// A focused widget without an id is found again by its place among the stops.
void Loop::remember_focus_place()
{
    focus_place_.reset();
    if (!focused_ || focused_->id()) return;
    auto stops = focus_order::tab_stops(*root_, window_rect());
    if (auto at = std::ranges::find(stops, focused_); at != stops.end()) focus_place_ = std::size_t(at - stops.begin());
}

void Loop::restore_focus_place()
{
    auto place = std::exchange(focus_place_, std::nullopt);
    if (focused_ || !place) return;
    auto stops = focus_order::tab_stops(*root_, window_rect());
    if (*place < stops.size()) focus(stops[*place]);
}

// An overlay that holds stops takes focus when it appears and gives it back when it goes.
void Loop::settle_overlay_focus()
{
    if (auto* overlay = focus_order::modal_overlay(*root_, window_rect())) {
        if (focused_ && focus_order::holds(*overlay, *focused_)) return;
        if (!focus_before_overlay_) focus_before_overlay_ = focused_id_.value_or(std::string());
        auto stops = focus_order::tab_stops(*root_, window_rect());
        focus(stops.empty() ? nullptr : stops.front());
    } else if (auto id = std::exchange(focus_before_overlay_, std::nullopt); id && !id->empty()) {
        widget::Widget* target = nullptr;
        registry_.for_each([&](layout::NodeId, widget::Widget& w) {
            if (!target && w.is_focusable() && w.id() == std::optional<std::string_view>(*id)) target = &w;
        });
        focus(target);
    }
}

void Loop::focus(widget::Widget* next)
{
    if (next == focused_) return;
    if (focused_) focused_->set_focus(false);
    focused_ = next && next->is_focusable() ? next : nullptr;
    focused_id_.reset();
    if (focused_) {
        focused_->set_focus(true);
        if (auto id = focused_->id()) focused_id_ = std::string(*id);
    }
}

} // namespace kesto_ui::launch
