#pragma once

#include <cstdint>
#include <string>

namespace test_support {

// A small PNG of one colour, as an image server sends it.
std::string png_bytes(std::uint32_t width = 4, std::uint32_t height = 4, std::uint32_t argb = 0xFF336699u);

} // namespace test_support
