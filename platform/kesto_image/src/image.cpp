#include "kesto_image/image.hpp"

#include <fmt/format.h>

#include <sys/mman.h>
#include <unistd.h>

namespace kesto_image {
namespace {

// Below this a picture spans a few pages, and the call would cost what it saves.
constexpr std::size_t fault_in_at_once = std::size_t{64} << 10;

} // namespace

std::expected<Image, std::string> make_image(std::uint32_t width, std::uint32_t height)
{
    if (width > max_image_side || height > max_image_side || std::uint64_t(width) * height > max_image_pixels) {
        return std::unexpected(fmt::format("image: {}x{} exceeds the pixel limit", width, height));
    }
    Image image;
    image.width = width;
    image.height = height;
    std::size_t words = std::size_t(width) * height;
    if (words * sizeof(std::uint32_t) >= fault_in_at_once) {
        image.argb.reserve(words);
        fault_in(image.argb.data(), words * sizeof(std::uint32_t));
    }
    image.argb.assign(words, 0);
    return image;
}

void fault_in([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    auto start = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    // Older kernels refuse the advice; the pages are then faulted in as they are written.
    if (data && end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#endif
}

} // namespace kesto_image
