/*
 * Small helpers that build styled text labels and paint a badge straight into a scene, with no
 * layout node of its own.
 */
#include "kesto_ui/widgets/labels.hpp"

#include "kesto_ui/paint/scene.hpp"
#include "kesto_ui/text/text_render.hpp"

namespace kesto_ui::widget {

text::Text text_label(std::string content, double size, std::optional<Color> color)
{
    auto label = text::Text(std::move(content)).with_style(TextStyle{.size = size, .line_height = 1.2});
    // With no colour given, the label falls back to the theme's primary text colour when drawn.
    if (color) label = std::move(label).with_color(*color);
    return label;
}

text::Text text_with_id(text::Text label, std::string id) { return std::move(label).with_id(std::move(id)); }

void paint_badge(Scene& scene, text_render::TextRenderer& renderer, std::string_view text, const Paint& plate,
                 const BadgeSpec& spec)
{
    // The 12 is 6 of padding on each side: right-aligned at x = 100, a text 30 wide gets a plate
    // from 58 to 100.
    double w = renderer.measure(text, spec.size).width + 12;
    double left = spec.right_align ? spec.x - w : spec.x;
    scene.fill(RoundedRect{{left, spec.y, left + w, spec.y + spec.size + 6}, 4}, plate);
    renderer.draw_text(scene, text, {left + 6, spec.y + 3}, spec.size, spec.text_color);
}

} // namespace kesto_ui::widget
