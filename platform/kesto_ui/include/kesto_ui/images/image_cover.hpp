#pragma once

#include "kesto_ui/paint/forward.hpp"
#include "kesto_ui/paint/geometry.hpp"
#include "kesto_ui/paint/image.hpp"

namespace kesto_ui::image_store {

// Draws the image scaled to cover `rect` (cropping what overflows, centred) with rounded corners.
void paint_image_cover(Scene& scene, const Affine& transform, const Rect& rect, double radius,
                       const SharedImage& image);

} // namespace kesto_ui::image_store
