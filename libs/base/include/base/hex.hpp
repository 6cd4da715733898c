#pragma once

#include "base/bytes.hpp"

#include <expected>
#include <string>

namespace base {

std::string to_hex(ByteView bytes);
// Accepts upper- and lower-case digits; an odd length or another character is an error.
std::expected<Bytes, std::string> from_hex(std::string_view text);

} // namespace base
