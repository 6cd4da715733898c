#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base::utf8 {

inline constexpr char32_t replacement_character = U'\uFFFD';

bool is_valid(std::string_view bytes);
// Length of the longest well-formed prefix: the offset of the first bad byte, or the size.
std::size_t valid_prefix(std::string_view bytes);

// Replaces every maximal invalid subsequence with U+FFFD, as the WHATWG decoder does. The
// result's buffer has room for `spare_capacity` more bytes (a reader that may look past the end).
std::string to_lossy(std::string_view bytes, std::size_t spare_capacity = 0);

void append(std::string& out, char32_t code_point);

// Number of code points of valid UTF-8 text.
std::size_t code_point_count(std::string_view text);

// Up to `count` code points starting at code point `start`; past the end gives the empty text.
std::string_view slice_code_points(std::string_view text, std::size_t start,
                                   std::size_t count = std::string_view::npos);

// Decodes the code point at `pos` of valid UTF-8 text and advances `pos` past it.
char32_t decode_at(std::string_view text, std::size_t& pos);

} // namespace base::utf8
