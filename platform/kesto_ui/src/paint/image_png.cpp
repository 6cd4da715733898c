/*
 * Moves pictures between PNG files and the in-memory Image, with Cairo as the codec. Reading
 * passes checks of rising cost: the file's size, then its first 24 bytes, then the full decode,
 * whose rows are copied into an Image of tightly packed 32-bit words. Writing goes the other way
 * without a copy, by laying a Cairo surface over the image's own pixels. Failures of either
 * direction come back as strings in the result.
 */
#include "kesto_ui/paint/image.hpp"

#include <cairo.h>
#include <fmt/format.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace kesto_ui {
namespace {

// A PNG file larger than this is not read: it cannot hold an image we would accept anyway.
constexpr std::uintmax_t max_png_bytes = 64u << 20;

// Ties a surface to its scope, so each early return after a failed step still releases it.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// Reads the size from the header so an oversized image is refused before the decoder
// allocates for it.
std::expected<void, std::string> check_png_header(const std::string& path)
{
    // Enough for the 8-byte signature, the first chunk's length and its type at byte 12, then
    // width at 16 and height at 20.
    std::array<unsigned char, 24> head{};
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) {
        return std::unexpected(fmt::format("png: {} is too short", path));
    }
    static constexpr unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (std::memcmp(head.data(), signature, sizeof signature) != 0 || std::memcmp(head.data() + 12, "IHDR", 4) != 0) {
        return std::unexpected(fmt::format("png: {} is not a PNG file", path));
    }
    // PNG stores numbers high byte first: 00 00 02 80 reads as 640 on any host.
    auto be32 = [&](std::size_t at) {
        return std::uint32_t(head[at]) << 24 | std::uint32_t(head[at + 1]) << 16 | std::uint32_t(head[at + 2]) << 8 |
               std::uint32_t(head[at + 3]);
    };
    // The product is taken in 64 bits; in 32 bits, 65536 x 65536 would wrap to 0 and pass.
    if (be32(16) > max_image_side || be32(20) > max_image_side ||
        std::uint64_t(be32(16)) * be32(20) > max_image_pixels) {
        return std::unexpected(
            fmt::format("png: {} is {}x{}, above the {} pixel limit", path, be32(16), be32(20), max_image_side));
    }
    return {};
}

} // namespace

std::expected<Image, std::string> read_png(const std::string& path)
{
    std::error_code ec;
    auto bytes = std::filesystem::file_size(path, ec);
    // Must come before the size test: on failure the returned size is the largest value of its
    // type, not a real length.
    if (ec) return std::unexpected(fmt::format("png: cannot read {}: {}", path, ec.message()));
    if (bytes > max_png_bytes)
        return std::unexpected(fmt::format("png: {} is larger than {} bytes", path, max_png_bytes));

    if (auto header = check_png_header(path); !header) return std::unexpected(header.error());

    SurfacePtr surface(cairo_image_surface_create_from_png(path.c_str()));
    // Cairo reports a failed load through the surface's status rather than a null pointer.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return std::unexpected(fmt::format("png: cannot decode {}: {}", path,
                                           cairo_status_to_string(cairo_surface_status(surface.get()))));
    }
    cairo_surface_flush(surface.get());
    int width = cairo_image_surface_get_width(surface.get());
    int height = cairo_image_surface_get_height(surface.get());
    auto image = make_image(std::uint32_t(width), std::uint32_t(height));
    if (!image) return std::unexpected(image.error());

    // Cairo decodes to ARGB32, or RGB24 for opaque files; both are one word per pixel.
    bool opaque = cairo_image_surface_get_format(surface.get()) == CAIRO_FORMAT_RGB24;
    int stride = cairo_image_surface_get_stride(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    for (int y = 0; y < height; ++y) {
        // Destination rows follow each other every `width` words, while Cairo's start every
        // `stride` bytes, so rows are copied one at a time.
        auto* row = image->argb.data() + std::size_t(y) * std::size_t(width);
        std::memcpy(row, data + std::size_t(y) * std::size_t(stride), std::size_t(width) * 4);
        if (opaque) {
            // RGB24 leaves the top byte undefined; setting it turns 0x00123456 into the opaque
            // 0xff123456.
            for (int x = 0; x < width; ++x) row[x] |= 0xff000000u;
        }
    }
    return image;
}

std::expected<void, std::string> write_png(const Image& image, const std::string& path)
{
    // Cairo trusts the dimensions it is given, so a shorter buffer would be read past its end.
    if (image.argb.size() != std::size_t(image.width) * image.height) {
        return std::unexpected(std::string("png: pixel count does not match the image size"));
    }
    // Cairo only reads the words; the const_cast does not lead to a write.
    auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.argb.data()));
    // The surface borrows the pixels, so `image` has to stay alive and unresized until the write
    // is done.
    SurfacePtr surface(cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, int(image.width),
                                                           int(image.height), int(image.width) * 4));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return std::unexpected(fmt::format("png: {}", cairo_status_to_string(cairo_surface_status(surface.get()))));
    }
    auto status = cairo_surface_write_to_png(surface.get(), path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        return std::unexpected(fmt::format("png: cannot write {}: {}", path, cairo_status_to_string(status)));
    }
    return {};
}

} // namespace kesto_ui
