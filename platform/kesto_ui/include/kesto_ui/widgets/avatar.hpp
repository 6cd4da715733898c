#pragma once

#include "kesto_ui/paint/color.hpp"
#include "kesto_ui/paint/forward.hpp"
#include "kesto_ui/paint/geometry.hpp"
#include "kesto_ui/paint/text_style.hpp"

#include <string_view>

namespace kesto_ui::widget::avatar {

struct AvatarColors {
    Color background;
    Color text;

    friend bool operator==(const AvatarColors&, const AvatarColors&) = default;
};

// Round initials pictures for people and channels without one.
struct Avatar {
    // A stable colour per initials, with the more legible of white or near-black for the text.
    static AvatarColors color_for_initials(std::string_view initials);
    // The initials' style on a disc of `diameter`.
    static TextStyle initials_style(double diameter);
    // A disc filling the smaller side of `rect`, centred, with the initials centred on it.
    static void draw_at(Scene& scene, text_render::TextRenderer& text, const Rect& rect, std::string_view initials,
                        const AvatarColors& colors);
};

} // namespace kesto_ui::widget::avatar
