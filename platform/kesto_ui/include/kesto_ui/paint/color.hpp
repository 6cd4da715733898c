#pragma once

#include <cstdint>

namespace kesto_ui {

// Straight (not premultiplied) sRGB components from 0 to 1.
struct Color {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 1;

    static constexpr Color rgb8(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255)
    {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }

    friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color white{1, 1, 1, 1};
inline constexpr Color black{0, 0, 0, 1};

} // namespace kesto_ui

namespace kesto_ui::color {

// WCAG relative luminance of the colour, alpha ignored.
double relative_luminance(const Color& c);

// WCAG contrast ratio, from 1 (same luminance) to 21 (black on white); order does not matter.
double contrast_ratio(const Color& a, const Color& b);

// From hue (degrees, any value: taken modulo 360), saturation and lightness (0 to 1); each
// channel is rounded half away from zero to a whole 255th. Alpha 1.
Color hsl(double hue, double saturation, double lightness);

// Component-wise blend: `amount` 0 gives `from`, 1 gives `to`.
Color mix(const Color& from, const Color& to, float amount);

} // namespace kesto_ui::color
