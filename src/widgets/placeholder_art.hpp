#pragma once

// Placeholder colours, initials and timecodes shared by the picture widgets and the screens.

#include <kesto_ui/paint/color.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace ambro::widgets::placeholder_art {

// Two colours picked from the text's hash: the start and end of a placeholder gradient.
std::pair<kesto_ui::Color, kesto_ui::Color> avatar_colors(std::string_view text);

// Standard HSL conversion, each channel rounded half away from zero to a whole 255th; alpha 1.
kesto_ui::Color hsl_to_rgba(double hue, double saturation, double lightness);

// The first character of each of the first two words, ASCII letters upper-cased; "?" without words.
std::string initials(std::string_view name);

// Negative and not-a-number count as 0; fractions are cut off.
std::string timecode_from_seconds(double seconds);

} // namespace ambro::widgets::placeholder_art
