/*
 * Makes the kesto_image types usable under kesto_ui names, the same types rather than copies, and
 * adds PNG file reading and writing with errors returned as text.
 */
#pragma once

#include "kesto_image/image.hpp"

#include <expected>
#include <string>

namespace kesto_ui {

using kesto_image::Image;
using kesto_image::make_image;
using kesto_image::max_image_pixels;
using kesto_image::max_image_side;
using kesto_image::PixelView;
using kesto_image::SharedImage;
using kesto_image::view_of;

std::expected<Image, std::string> read_png(const std::string& path);
std::expected<void, std::string> write_png(const Image& image, const std::string& path);

} // namespace kesto_ui
