#pragma once

#include <string>
#include <string_view>

namespace base {

// The text in double quotes with quote, backslash and control characters escaped ("\n", "\u{1b}"),
// the way debug renderings and log fields show outside text on one line.
std::string quoted(std::string_view text);

} // namespace base
