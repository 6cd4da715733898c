#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace skelda::util {

// The digits of a text read as one number, separators ignored ("1,234,567 views"); none
// without a digit or when the number does not fit.
std::optional<std::uint64_t> parse_digits(std::string_view text);

// A short count as the English interface writes it: "1.2K", "3M likes", "2.5B", "987".
std::optional<std::uint64_t> parse_large_number(std::string_view text);

// A duration text "1:02:03", "12:34" or "0:07" in seconds; none for any other text.
std::optional<std::uint32_t> parse_duration(std::string_view text);

} // namespace skelda::util
