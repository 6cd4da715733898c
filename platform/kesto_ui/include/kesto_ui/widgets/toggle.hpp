#pragma once

#include "kesto_ui/paint/forward.hpp"
#include "kesto_ui/paint/geometry.hpp"
#include "kesto_ui/widgets/a11y.hpp"

#include <optional>
#include <string>

namespace kesto_ui::widget::toggle {

// The on/off switch artwork shared by switch-like controls.
struct Toggle {
    // A pill track (accent when on) with a round knob at the end the state points to; a ring
    // around it while focused.
    static void paint(Scene& scene, const Affine& transform, const Theme& theme, const Rect& bounds, bool on,
                      bool hovered, bool focused);
};

a11y::AccessNode toggle_accessibility(bool on, bool focused, bool enabled, std::optional<std::string> label,
                                      const Rect& bounds = {});

} // namespace kesto_ui::widget::toggle
