#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

namespace kesto_image {

// Decoded pixels as premultiplied native-endian ARGB words, rows without padding: the form
// Cairo paints without a conversion.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> argb;
    // Every alpha is full (a video frame): painted as a plain copy, with no blending.
    bool opaque = false;

    std::uint32_t pixel(std::uint32_t x, std::uint32_t y) const { return argb[std::size_t(y) * width + x]; }
};

using SharedImage = std::shared_ptr<const Image>;

// Pixels in the same word layout held by someone else (a window's own buffer), rows `stride` words
// apart.
struct PixelView {
    std::uint32_t* data = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::size_t stride = 0;

    std::uint32_t* row(std::uint32_t y) const { return data + std::size_t(y) * stride; }
};

inline PixelView view_of(Image& image) { return {image.argb.data(), image.width, image.height, image.width}; }

// Larger images are refused rather than allocated: a side may be long, but the area is capped
// too (64 Mi pixels, 256 MiB of ARGB words), since a header of a few bytes can claim any size.
inline constexpr std::uint32_t max_image_side = 16384;
inline constexpr std::uint64_t max_image_pixels = std::uint64_t(1) << 26;

// Only images within both limits are created. A large one has its pages faulted in at once.
std::expected<Image, std::string> make_image(std::uint32_t width, std::uint32_t height);

// Faults in the pages of `bytes` at `data` in one call where the kernel can. Fresh memory written
// whole at once would otherwise take a fault for each page, a trap each (and a costly one in a
// virtual machine), in the middle of a paint.
void fault_in(void* data, std::size_t bytes);

} // namespace kesto_image
