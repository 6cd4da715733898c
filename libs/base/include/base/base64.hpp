/*
 * Converts bytes to base64 text and back; encoding and decoding must use the same variant, and bad
 * text comes back as an error string.
 */
#pragma once

#include "base/bytes.hpp"

#include <expected>
#include <string>

namespace base::base64 {

enum class Variant { Standard, StandardNoPadding, UrlSafe, UrlSafeNoPadding };

std::string encode(ByteView bytes, Variant variant = Variant::Standard);
std::expected<Bytes, std::string> decode(std::string_view text, Variant variant = Variant::Standard);

} // namespace base::base64
