#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

namespace kesto_ui {

// Decoded pixels as premultiplied native-endian ARGB words, rows without padding: the form
// Cairo paints without a conversion.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> argb;

    std::uint32_t pixel(std::uint32_t x, std::uint32_t y) const { return argb[std::size_t(y) * width + x]; }
};

using SharedImage = std::shared_ptr<const Image>;

// Larger images are refused rather than allocated.
inline constexpr std::uint32_t max_image_side = 16384;

// Only images of at most `max_image_side` on each side are created.
std::expected<Image, std::string> make_image(std::uint32_t width, std::uint32_t height);

std::expected<Image, std::string> read_png(const std::string& path);
std::expected<void, std::string> write_png(const Image& image, const std::string& path);

} // namespace kesto_ui
