#pragma once

#include "kesto_ui/paint/image.hpp"

#include <cairo.h>

namespace kesto_ui::raster {

// An opaque image read as RGB24 (the same words, alpha ignored) lets Cairo copy it where it would
// otherwise blend every pixel.
inline cairo_format_t cairo_format_of(const Image& image)
{
    return image.opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
}

} // namespace kesto_ui::raster
