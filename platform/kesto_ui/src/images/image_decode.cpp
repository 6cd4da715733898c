/*
 * Turns the bytes of a JPEG, PNG or WebP picture into an Image of premultiplied ARGB words. The
 * leading bytes choose the decoder, which reads the header, has the claimed size checked before
 * any pixel memory is allocated, and then writes BGRA bytes straight into the image's words. That
 * layout relies on a little-endian machine, where the bytes B, G, R, A read as 0xAARRGGBB. Bad
 * input comes back as an error message in the std::expected.
 */
#include "kesto_ui/images/image_decode.hpp"

#include <kesto_runtime/shared_library.hpp>

#include <fmt/format.h>
#include <png.h>
#include <turbojpeg.h>
#include <webp/decode.h>

#include <cstring>
#include <memory>

namespace kesto_ui::image_decode {
namespace {

// The JPEG and WebP decoders are opened by the first picture of their kind, not at start: the
// window's first frame shows none. (PNG comes with Cairo anyway.)
#define KESTO_TURBOJPEG_ENTRY_POINTS(X)                                                                                \
    X(init_decompress, tjInitDecompress)                                                                               \
    X(decompress_header, tjDecompressHeader3)                                                                          \
    X(decompress, tjDecompress2)                                                                                       \
    X(destroy, tjDestroy)                                                                                              \
    X(error_text, tjGetErrorStr2)

#define KESTO_WEBP_ENTRY_POINTS(X)                                                                                     \
    X(get_info, WebPGetInfo)                                                                                           \
    X(decode_bgra_into, WebPDecodeBGRAInto)

struct TurboJpeg {
    KESTO_ENTRY_POINTS(KESTO_TURBOJPEG_ENTRY_POINTS)
};

struct WebP {
    KESTO_ENTRY_POINTS(KESTO_WEBP_ENTRY_POINTS)
};

// The static is set up once, even when several threads decode their first JPEG together. A failed
// load is kept as well, so later calls return the same error without trying again.
const std::expected<TurboJpeg, std::string>& turbojpeg()
{
    static const auto library = kesto_runtime::SharedLibrary::load<TurboJpeg>("libturbojpeg.so.0");
    return library;
}

const std::expected<WebP, std::string>& webp()
{
    static const auto library = kesto_runtime::SharedLibrary::load<WebP>("libwebp.so.7");
    return library;
}

bool starts_with(std::string_view bytes, std::string_view magic) { return bytes.substr(0, magic.size()) == magic; }

std::expected<Image, std::string> checked_image(std::uint64_t width, std::uint64_t height, std::uint64_t max_pixels)
{
    if (width == 0 || height == 0) return std::unexpected(std::string("image: empty picture"));
    // Sides that start as 32-bit values cannot overflow this 64-bit product.
    if (width * height > max_pixels) {
        return std::unexpected(fmt::format("image: {}x{} is more than {} pixels", width, height, max_pixels));
    }
    // Needed besides the pixel count: a 100000x1 picture has few pixels but one very long side.
    if (width > max_image_side || height > max_image_side) {
        return std::unexpected(fmt::format("image: {}x{} is too large", width, height));
    }
    return make_image(std::uint32_t(width), std::uint32_t(height));
}

// Straight BGRA bytes in place become premultiplied native ARGB words.
void premultiply(Image& image)
{
    for (auto& word : image.argb) {
        std::uint8_t bytes[4];
        std::memcpy(bytes, &word, 4);
        std::uint32_t a = bytes[3];
        // The division rounds down, so no channel exceeds alpha, as premultiplied pixels require.
        // Red 200 at alpha 128 becomes 200 * 128 / 255 = 100.
        std::uint32_t r = bytes[2] * a / 255, g = bytes[1] * a / 255, b = bytes[0] * a / 255;
        word = a << 24 | r << 16 | g << 8 | b;
    }
}

std::expected<Image, std::string> decode_jpeg(std::string_view bytes, std::uint64_t max_pixels)
{
    const auto& tj = turbojpeg();
    if (!tj) return std::unexpected(fmt::format("jpeg: {}", tj.error()));
    // The library's own destroy function is the deleter, so every return below releases the
    // decoder.
    std::unique_ptr<void, decltype(tj->destroy)> handle(tj->init_decompress(), tj->destroy);
    if (!handle) return std::unexpected(std::string("jpeg: no decoder"));
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (tj->decompress_header(handle.get(), data, bytes.size(), &width, &height, &subsampling, &colorspace) != 0) {
        return std::unexpected(fmt::format("jpeg: {}", tj->error_text(handle.get())));
    }
    auto image = checked_image(std::uint64_t(width), std::uint64_t(height), max_pixels);
    if (!image) return image;
    // The pitch of 0 passed below means rows packed without padding, which is how `argb` is laid
    // out.
    auto* out = reinterpret_cast<unsigned char*>(image->argb.data());
    // A truncated stream is a warning to the library; it is an error here, so no grey half picture shows.
    if (tj->decompress(handle.get(), data, bytes.size(), out, width, 0, height, TJPF_BGRA, TJFLAG_STOPONWARNING) != 0) {
        return std::unexpected(fmt::format("jpeg: {}", tj->error_text(handle.get())));
    }
    // JPEG carries no alpha, so each pixel is made opaque here; at full alpha there is nothing to
    // premultiply.
    for (auto& word : image->argb) word |= 0xff000000u;
    return image;
}

std::expected<Image, std::string> decode_png(std::string_view bytes, std::uint64_t max_pixels)
{
    png_image png;
    // libpng wants the struct zeroed and its version set before the read begins.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        return std::unexpected(fmt::format("png: {}", png.message));
    }
    auto image = checked_image(png.width, png.height, max_pixels);
    if (!image) {
        // Once the header is read libpng holds memory for the picture, so giving up here has to
        // free it.
        png_image_free(&png);
        return image;
    }
    // Set after the header is read, which fills in the file's own format; this asks for 8-bit BGRA
    // whatever the file stores.
    png.format = PNG_FORMAT_BGRA;
    if (!png_image_finish_read(&png, nullptr, image->argb.data(), 0, nullptr)) {
        std::string message = png.message;
        png_image_free(&png);
        return std::unexpected(fmt::format("png: {}", message));
    }
    premultiply(*image);
    return image;
}

std::expected<Image, std::string> decode_webp(std::string_view bytes, std::uint64_t max_pixels)
{
    const auto& decoder = webp();
    if (!decoder) return std::unexpected(fmt::format("webp: {}", decoder.error()));
    auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    int width = 0, height = 0;
    if (!decoder->get_info(data, bytes.size(), &width, &height))
        return std::unexpected(std::string("webp: bad header"));
    auto image = checked_image(std::uint64_t(width), std::uint64_t(height), max_pixels);
    if (!image) return image;
    auto* out = reinterpret_cast<std::uint8_t*>(image->argb.data());
    // Size and stride are in bytes, four to a pixel; the size lets the decoder refuse to write
    // past the buffer.
    if (!decoder->decode_bgra_into(data, bytes.size(), out, image->argb.size() * 4, width * 4)) {
        return std::unexpected(std::string("webp: could not decode"));
    }
    // WebPDecodeBGRAInto gives straight alpha, so the colours still have to be multiplied.
    premultiply(*image);
    return image;
}

} // namespace

// Goes by content alone, not by a file name or declared type. Empty or unknown input falls through
// to the error at the end.
std::expected<Image, std::string> decode(std::string_view bytes, std::uint64_t max_pixels)
{
    if (starts_with(bytes, "\xff\xd8\xff")) return decode_jpeg(bytes, max_pixels);
    if (starts_with(bytes, "\x89PNG\r\n\x1a\n")) return decode_png(bytes, max_pixels);
    // Bytes 4 to 7 hold the RIFF length and are skipped. Other RIFF files, such as WAV, fail the
    // test at 8. The size test must come first, because `substr` throws when its start lies past
    // the end.
    if (bytes.size() >= 12 && starts_with(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP") {
        return decode_webp(bytes, max_pixels);
    }
    return std::unexpected(std::string("image: not a JPEG, PNG or WebP picture"));
}

} // namespace kesto_ui::image_decode
