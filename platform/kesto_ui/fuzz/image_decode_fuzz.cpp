// Picture bytes as a service may send them, through what the image store does with a body: the
// decoder picked by signature, then the scaling to what is kept. The pixel bound is lower than
// the store's so that each run stays quick; the checks are the same at any bound.
#include "kesto_ui/images/image_decode.hpp"
#include "kesto_ui/images/image_store.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

constexpr std::uint64_t max_pixels = 1024 * 1024;
constexpr std::uint64_t max_kept_pixels = 96 * 54;

void check(const kesto_ui::Image& image, std::uint64_t bound)
{
    const std::uint64_t pixels = std::uint64_t(image.width) * image.height;
    if (image.width == 0 || image.height == 0 || pixels > bound || image.argb.size() != pixels) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto decoded = kesto_ui::image_decode::decode(bytes, max_pixels);
    if (!decoded) {
        if (decoded.error().empty()) std::abort();
        return 0;
    }
    check(*decoded, max_pixels);
    kesto_ui::Image kept = kesto_ui::image_store::scaled_within(std::move(*decoded), max_kept_pixels);
    check(kept, max_kept_pixels);
    return 0;
}
