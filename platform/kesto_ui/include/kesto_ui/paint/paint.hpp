/*
 * Describes what shapes are filled or stroked with: a flat colour or a gradient, held by value.
 * Color comes first in the variant, so a default-made Paint is opaque black.
 */
#pragma once

#include "kesto_ui/paint/color.hpp"
#include "kesto_ui/paint/geometry.hpp"

#include <variant>
#include <vector>

namespace kesto_ui {

struct GradientStop {
    double offset = 0;
    Color color;

    friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

struct LinearGradient {
    Point start;
    Point end;
    std::vector<GradientStop> stops;

    // Stops compare in order, so the same stops listed differently are unequal.
    friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};

struct RadialGradient {
    Point center;
    double radius = 0;
    std::vector<GradientStop> stops;

    friend bool operator==(const RadialGradient&, const RadialGradient&) = default;
};

using Paint = std::variant<Color, LinearGradient, RadialGradient>;

} // namespace kesto_ui
