#include "kesto_image/image.hpp"

#include <fmt/format.h>

namespace kesto_image {

std::expected<Image, std::string> make_image(std::uint32_t width, std::uint32_t height)
{
    if (width > max_image_side || height > max_image_side || std::uint64_t(width) * height > max_image_pixels) {
        return std::unexpected(fmt::format("image: {}x{} exceeds the pixel limit", width, height));
    }
    Image image;
    image.width = width;
    image.height = height;
    image.argb.assign(std::size_t(width) * height, 0);
    return image;
}

} // namespace kesto_image
