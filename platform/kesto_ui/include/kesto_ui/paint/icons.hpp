#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kesto_ui::icons {

// Icon codes are one byte; this one draws nothing.
inline constexpr std::uint8_t no_icon = 255;

// The Material Design icon font's code point for a kit icon code, none for unknown codes.
std::optional<char32_t> glyph(std::uint8_t code);

// The family name under which fontconfig knows the icon font.
inline constexpr std::string_view icon_family_name = "Material Design Icons";

} // namespace kesto_ui::icons
