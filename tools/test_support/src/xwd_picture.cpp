/*
 * Converts an X window dump held in memory into an opaque ARGB image. The header is checked first,
 * then the pixel range against the dump's size, so the pixel loop can index without further
 * checks. Failures come back as a message.
 */
#include "test_support/xwd_picture.hpp"

#include <bit>
#include <cstdint>

namespace test_support {
namespace {

// Header words, in the order X11/XWDFile.h gives them.
enum Field : std::size_t {
    header_size = 0,
    pixmap_format = 2,
    pixmap_width = 4,
    pixmap_height = 5,
    byte_order = 7,
    bits_per_pixel = 11,
    bytes_per_line = 12,
    red_mask = 14,
    green_mask = 15,
    blue_mask = 16,
    ncolors = 19,
    field_count = 25,
};

constexpr std::uint32_t zpixmap = 2;

std::uint32_t big_endian(std::string_view bytes, std::size_t at)
{
    // The caller ensures four bytes from `at`. Going through uint8_t stops a signed char from
    // spreading its sign bit.
    return std::uint32_t(std::uint8_t(bytes[at])) << 24 | std::uint32_t(std::uint8_t(bytes[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(bytes[at + 2])) << 8 | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

// The channel under `mask`, scaled to eight bits.
std::uint32_t channel(std::uint32_t word, std::uint32_t mask)
{
    // An empty mask has 32 trailing zeros, and shifting a 32-bit word by 32 is undefined.
    if (mask == 0) return 0;
    std::uint32_t value = (word & mask) >> std::countr_zero(mask);
    int width = std::popcount(mask);
    // Narrow channels are shifted, not stretched: five bits of 31 give 248, while ten bits of 1023
    // give 255.
    return width >= 8 ? value >> (width - 8) : value << (8 - width);
}

} // namespace

std::expected<kesto_ui::Image, std::string> read_xwd(std::string_view dump)
{
    if (dump.size() < field_count * 4) return std::unexpected("the dump is shorter than its header");
    auto field = [&](Field f) { return big_endian(dump, std::size_t(f) * 4); };
    if (field(pixmap_format) != zpixmap) return std::unexpected("not a ZPixmap dump");
    const std::uint32_t bits = field(bits_per_pixel);
    if (bits != 24 && bits != 32) return std::unexpected("not 24 or 32 bits a pixel");
    // Pixels start after the header and 12 bytes per colour entry: 107 + 256 * 12 = 3179.
    const std::uint64_t pixels_at = std::uint64_t(field(header_size)) + std::uint64_t(field(ncolors)) * 12;
    const std::uint64_t line = field(bytes_per_line);
    auto image = kesto_ui::make_image(field(pixmap_width), field(pixmap_height));
    if (!image) return std::unexpected(image.error());
    // Lines may carry padding: three pixels of 24 bits need 9 bytes, but a line of 12 is accepted.
    if (line < std::uint64_t(image->width) * (bits / 8) || pixels_at + line * image->height > dump.size())
        return std::unexpected("the dump is shorter than its pixels");
    const bool most_significant_first = field(byte_order) != 0;
    const std::uint32_t red = field(red_mask), green = field(green_mask), blue = field(blue_mask);
    for (std::uint32_t y = 0; y < image->height; ++y) {
        for (std::uint32_t x = 0; x < image->width; ++x) {
            std::size_t at = std::size_t(pixels_at + line * y + std::uint64_t(x) * (bits / 8));
            std::uint32_t word = 0;
            for (std::uint32_t i = 0; i < bits / 8; ++i) {
                std::uint32_t byte = std::uint8_t(dump[at + i]);
                // For 24 bits the shifts are 16, 8, 0 with the most significant byte first,
                // otherwise 0, 8, 16.
                word |= most_significant_first ? byte << (bits - 8 - 8 * i) : byte << (8 * i);
            }
            image->argb[std::size_t(y) * image->width + x] =
                0xff000000u | channel(word, red) << 16 | channel(word, green) << 8 | channel(word, blue);
        }
    }
    // Without the move, `*image` is an lvalue and would be copied.
    return std::move(*image);
}

} // namespace test_support
