#pragma once

#include "kesto_ui/event.hpp"
#include "kesto_ui/forward.hpp"
#include "kesto_ui/geometry.hpp"

#include <layout/tree.hpp>

#include <cstdint>
#include <optional>

namespace kesto_ui::widget {

// Handed to every `build_layout`; builders read the theme roles and `text_scale` from it.
struct LayoutContext {
    const Theme& theme;
    text_render::TextRenderer& text;
};

// Per-frame state handed to `sync`.
struct FrameContext {
    std::uint64_t frame = 0;
};

struct DrawContext {
    // Device pixels per logical pixel of the target.
    double pixel_scale = 1.0;
};

// Without a visible rectangle nothing is culled.
struct PresenceContext {
    std::optional<Rect> visible;
};

// One input event on its way down the tree. `handled` and `focus_request` are answers: a widget
// sets them, containers read them.
struct EventContext {
    const InputEvent& event;
    Modifiers modifiers;
    bool& handled;
    std::optional<layout::NodeId>& focus_request;
    double scale_factor;
    const layout::Tree& tree;
};

} // namespace kesto_ui::widget
