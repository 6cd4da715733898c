#pragma once

#include <kesto_ui/paint/image.hpp>

#include <expected>
#include <string>
#include <string_view>

namespace test_support {

// The pixels of a window dump as `xwd -silent` writes it (ZPixmap, 24 or 32 bits a pixel, true
// colour), as opaque ARGB words.
std::expected<kesto_ui::Image, std::string> read_xwd(std::string_view dump);

} // namespace test_support
