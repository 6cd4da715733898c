#pragma once

#include "kesto_ui/paint/geometry.hpp"
#include "kesto_ui/text/text_render.hpp"

#include <cairo.h>

#include <string_view>

namespace kesto_ui::text_render {

// Draws already scaled text at the current point with the current source, from what measuring
// cached (a layout, or a line's glyphs), so drawing and measuring see the same lines.
void show_cached(cairo_t* cr, TextRenderer& renderer, std::string_view text, const TextStyle& scaled_style,
                 std::optional<double> wrap_width);

// What the cached text's ink and logical extents cover together, in pixels from its origin;
// measured once, as every paint that meets the text asks again.
Rect cached_ink_box(TextRenderer& renderer, std::string_view text, const TextStyle& scaled_style,
                    std::optional<double> wrap_width);

} // namespace kesto_ui::text_render
