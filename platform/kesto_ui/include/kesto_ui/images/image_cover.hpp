#pragma once

#include "kesto_ui/forward.hpp"
#include "kesto_ui/geometry.hpp"
#include "kesto_ui/image.hpp"

namespace kesto_ui::image_store {

// Draws the image scaled to cover `rect` (cropping what overflows, centred) with rounded corners.
void paint_image_cover(Scene& scene, const Affine& transform, const Rect& rect, double radius,
                       const SharedImage& image);

} // namespace kesto_ui::image_store
