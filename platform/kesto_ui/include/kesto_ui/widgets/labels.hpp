#pragma once

#include "kesto_ui/paint/color.hpp"
#include "kesto_ui/paint/forward.hpp"
#include "kesto_ui/paint/paint.hpp"
#include "kesto_ui/widgets/text.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace kesto_ui::widget {

// A label at `size`; without a colour the theme's default text colour applies.
text::Text text_label(std::string content, double size, std::optional<Color> color = std::nullopt);
text::Text text_with_id(text::Text label, std::string id);

struct BadgeSpec {
    Color text_color;
    double x = 0;
    double y = 0;
    double size = 11;
    // The plate ends at x instead of starting there.
    bool right_align = false;
};

// A text on a rounded plate: 6 of padding left and right, 3 above and below.
void paint_badge(Scene& scene, text_render::TextRenderer& renderer, std::string_view text, const Paint& plate,
                 const BadgeSpec& spec);

} // namespace kesto_ui::widget
