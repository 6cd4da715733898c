#pragma once

#include "kesto_ui/paint/forward.hpp"
#include "kesto_ui/paint/geometry.hpp"
#include "kesto_ui/widgets/event.hpp"

#include <layout/tree.hpp>

#include "kesto_actions/encoded_action.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace automerge {
class Document;
}

namespace kesto_ui::widget {

// Handed to every `build_layout`; builders read the theme roles and `text_scale` from it.
struct LayoutContext {
    const Theme& theme;
    text_render::TextRenderer& text;
};

// Per-frame state handed to `sync`: the frame counter and the shared library document as the
// launcher holds it (absent in frames without one, such as still images).
struct FrameContext {
    std::uint64_t frame = 0;
    automerge::Document* library = nullptr;
    // Something the launcher wants the user told (the library was reset), on one frame only.
    std::optional<std::string> notice = std::nullopt;
    // Why the library cannot be saved, on every frame while it cannot.
    std::optional<std::string> save_problem = std::nullopt;
    // The library did not come from its file at launch (there was none, or it was unreadable and
    // kept aside): what it lacks is no sign of what its user removed.
    bool library_fresh = false;
    // Where remote pictures are wanted, in window coordinates: what the scroll areas around the
    // widget show and a screen ahead. Absent outside every scroll area: everywhere.
    std::optional<Rect> reach = std::nullopt;
};

// What a library action is dispatched onto from an event: the launcher's document and the
// context its changes are recorded under.
struct DispatchContext {
    automerge::Document& library;
    kesto_actions::ActionContext context;
};

struct DrawContext {
    // Device pixels per logical pixel of the target.
    double pixel_scale = 1.0;
    // Whether the focused control shows its ring. A window shows it once the keyboard moved the
    // focus and hides it again at a pointer press, as desktop toolkits do.
    bool focus_ring = true;
    // What the next scroll steps bring into view is recorded in place of what is shown: each
    // scrollable records the band past the edge its content moves toward. Such a scene is never
    // shown; the pictures it keeps are painted ahead of the steps that show them.
    bool ahead = false;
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
    // Absent where no shared document is kept.
    DispatchContext* dispatch = nullptr;
};

} // namespace kesto_ui::widget
