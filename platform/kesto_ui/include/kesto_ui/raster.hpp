#pragma once

#include "kesto_ui/color.hpp"
#include "kesto_ui/forward.hpp"
#include "kesto_ui/geometry.hpp"
#include "kesto_ui/image.hpp"

#include <expected>
#include <string>

namespace kesto_ui::raster {

struct RasterOptions {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Device pixels per logical pixel.
    double pixel_scale = 1.0;
    Color background{0, 0, 0, 0};
};

// Replays the scene with Cairo into a new image of the given size.
std::expected<Image, std::string> rasterize(const Scene& scene, text_render::TextRenderer& text,
                                            const RasterOptions& options);

// Replays the scene into `image` within `damage` (device pixels) only; the rest is left as it was.
std::expected<void, std::string> rasterize_into(Image& image, const Scene& scene, text_render::TextRenderer& text,
                                                double pixel_scale, Color background, const Rect& damage);

} // namespace kesto_ui::raster
