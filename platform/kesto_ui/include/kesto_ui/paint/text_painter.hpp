#pragma once

#include "kesto_ui/paint/geometry.hpp"
#include "kesto_ui/paint/text_style.hpp"

#include <optional>
#include <string_view>

// Cairo's own declaration of its context, so this header needs no Cairo include.
typedef struct _cairo cairo_t;

// What the rasterizer asks of the text room to replay a scene's text: the text room sits above
// paint, so it hands this in (its `TextRenderer` is one) instead of paint reaching up for it.
namespace kesto_ui::raster {

class TextPainter {
public:
    virtual ~TextPainter() = default;

    // Draws already scaled text at the current point with the current source, from what measuring
    // cached (a layout, or a line's glyphs), so drawing and measuring see the same lines.
    virtual void show_cached(cairo_t* cr, std::string_view text, const TextStyle& scaled_style,
                             std::optional<double> wrap_width) = 0;
    // What the cached text's ink and logical extents cover together, in pixels from its origin.
    virtual Rect cached_ink_box(std::string_view text, const TextStyle& scaled_style,
                                std::optional<double> wrap_width) = 0;

protected:
    TextPainter() = default;
    TextPainter(const TextPainter&) = default;
    TextPainter(TextPainter&&) = default;
    TextPainter& operator=(const TextPainter&) = default;
    TextPainter& operator=(TextPainter&&) = default;
};

} // namespace kesto_ui::raster
