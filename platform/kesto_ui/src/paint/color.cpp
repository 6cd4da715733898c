/*
 * Colour arithmetic: luminance and contrast of sRGB colours, conversion from HSL, and blending.
 */
#include "kesto_ui/paint/color.hpp"

#include <algorithm>
#include <cmath>

namespace kesto_ui::color {
namespace {

double linear(float channel)
{
    double c = std::clamp(double(channel), 0.0, 1.0);
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

double relative_luminance(const Color& c) { return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b); }

double contrast_ratio(const Color& a, const Color& b)
{
    double la = relative_luminance(a);
    double lb = relative_luminance(b);
    // The 0.05 keeps the divisor above zero. Black on white gives 1.05 / 0.05 = 21, equal colours
    // give 1, and the order of the arguments does not matter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Color hsl(double hue, double saturation, double lightness)
{
    double h = std::isfinite(hue) ? std::fmod(hue, 360.0) : 0.0;
    if (h < 0) h += 360.0;
    double s = std::clamp(saturation, 0.0, 1.0);
    double l = std::clamp(lightness, 0.0, 1.0);
    double chroma = (1 - std::abs(2 * l - 1)) * s;
    // Hue 210 at full saturation and lightness 0.5 has chroma 1, sector 3.5 and x 0.5, which gives
    // (0, 128, 255).
    double sector = h / 60.0;
    double x = chroma * (1 - std::abs(std::fmod(sector, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    switch (int(sector)) {
    case 0: r = chroma, g = x; break;
    case 1: r = x, g = chroma; break;
    case 2: g = chroma, b = x; break;
    case 3: g = x, b = chroma; break;
    case 4: r = x, b = chroma; break;
    // Also takes sector 6, which a tiny negative hue reaches when adding 360 rounds to exactly
    // 360; x is then 0, giving red's hue.
    default: r = chroma, b = x; break;
    }
    double m = l - chroma / 2;
    auto to_255ths = [](double v) { return std::uint8_t(std::clamp(std::round(v * 255.0), 0.0, 255.0)); };
    return Color::rgb8(to_255ths(r + m), to_255ths(g + m), to_255ths(b + m));
}

Color mix(const Color& from, const Color& to, float amount)
{
    // `amount` is not clamped: values outside 0 to 1 go past the two colours.
    auto blend = [amount](float x, float y) { return x + (y - x) * amount; };
    return {blend(from.r, to.r), blend(from.g, to.g), blend(from.b, to.b), blend(from.a, to.a)};
}

} // namespace kesto_ui::color
