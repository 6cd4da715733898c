#pragma once

#include "kesto_ui/geometry.hpp"
#include "kesto_ui/text_render.hpp"

#include <pango/pango.h>

#include <string_view>

namespace kesto_ui::text_render {

// The cached layout for already scaled text; shared by measuring and the raster replay so both
// see the same lines. Owned by the renderer's cache.
PangoLayout* cached_layout(TextRenderer& renderer, std::string_view text, const TextStyle& scaled_style,
                           std::optional<double> wrap_width);

// What the cached layout's ink and logical extents cover together, in pixels from its origin;
// measured once per layout, as every paint that meets the text asks again.
Rect cached_ink_box(TextRenderer& renderer, std::string_view text, const TextStyle& scaled_style,
                    std::optional<double> wrap_width);

} // namespace kesto_ui::text_render
