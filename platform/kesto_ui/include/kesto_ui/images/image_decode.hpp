#pragma once

#include "kesto_ui/paint/image.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace kesto_ui::image_decode {

// JPEG, PNG or WebP bytes, told apart by their signature. The size is read from the header
// first: an image of more than `max_pixels` pixels is refused before anything is allocated.
std::expected<Image, std::string> decode(std::string_view bytes, std::uint64_t max_pixels);

} // namespace kesto_ui::image_decode
