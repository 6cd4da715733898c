/*
 * Paints a picture so that it covers a rectangle: scaled evenly, centred, and drawn inside a
 * rounded layer that cuts off the overhang.
 */
#include "kesto_ui/images/image_cover.hpp"

#include "kesto_ui/paint/scene.hpp"

#include <algorithm>

namespace kesto_ui::image_store {

void paint_image_cover(Scene& scene, const Affine& transform, const Rect& rect, double radius, const SharedImage& image)
{
    if (!image || image->width == 0 || image->height == 0 || rect.width() <= 0 || rect.height() <= 0) return;
    double iw = image->width;
    double ih = image->height;
    // The larger ratio fills both sides: 200x100 in a 100x100 rect gives max(0.5, 1) = 1, and x
    // starts 50 left of the rect.
    double s = std::max(rect.width() / iw, rect.height() / ih);
    double x = rect.x0 + (rect.width() - iw * s) / 2;
    double y = rect.y0 + (rect.height() - ih * s) / 2;
    scene.push_layer(RoundedRect{rect, radius}, 1.0, transform);
    scene.draw_image(image, transform.then_after(Affine::translate(x, y).then_after(Affine::scale(s, s))));
    scene.pop_layer();
}

} // namespace kesto_ui::image_store
