#include "kesto_ui/widgets/avatar.hpp"

#include "kesto_ui/paint/scene.hpp"
#include "kesto_ui/text/text_render.hpp"

#include "base/fnv.hpp"

#include <algorithm>
#include <cmath>

namespace kesto_ui::widget::avatar {

AvatarColors Avatar::color_for_initials(std::string_view initials)
{
    double hue = base::fnv1a_32(initials) % 360;
    Color background = color::hsl(hue, 0.45, 0.42);
    Color light = Color::rgb8(0xfa, 0xfa, 0xfa);
    Color dark = Color::rgb8(0x14, 0x14, 0x18);
    bool light_wins = color::contrast_ratio(light, background) >= color::contrast_ratio(dark, background);
    return {background, light_wins ? light : dark};
}

// A whole-pixel size near 5/12 of the disc, in the body weight: on the 36-wide avatars of the top bar
// and the comments that is 15, a size and face those pages draw anyway. A size or weight of its own
// would cost the first frame a font of its own (a fontconfig match and sort, a face, glyphs).
TextStyle Avatar::initials_style(double diameter) { return {.size = std::round(diameter * 5 / 12)}; }

void Avatar::draw_at(Scene& scene, text_render::TextRenderer& text, const Rect& rect, std::string_view initials,
                     const AvatarColors& colors)
{
    double diameter = std::min(rect.width(), rect.height());
    if (diameter <= 0) return;
    Point centre{(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2};
    scene.fill(Circle{centre, diameter / 2}, colors.background);
    if (initials.empty()) return;
    TextStyle style = initials_style(diameter);
    Size box = text.measure_style(initials, style);
    text.draw_style(scene, initials, style, {centre.x - box.width / 2, centre.y - box.height / 2}, std::nullopt,
                    colors.text);
}

} // namespace kesto_ui::widget::avatar
