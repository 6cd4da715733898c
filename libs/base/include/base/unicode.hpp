#pragma once

#include <string>
#include <string_view>

namespace base::unicode {

// Full Unicode lower-casing (special casings included); invalid bytes become U+FFFD first.
std::string to_lower(std::string_view text);

// The text with its letters' marks taken off and compatibility forms made plain ("Café" → "Cafe",
// "ﬁ" → "fi", a full-width "Ａ" → "A"); invalid bytes become U+FFFD first.
std::string fold_accents(std::string_view text);

bool is_space(char32_t code_point);

// Removes Unicode white space from both ends of valid UTF-8 text.
std::string_view trim(std::string_view text);
// Removes Unicode white space from the start only.
std::string_view trim_start(std::string_view text);

} // namespace base::unicode
