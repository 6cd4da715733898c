#pragma once

// Character classes shared by the passes that walk JSON text byte by byte.

#include "base/ascii.hpp"

namespace json::detail {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

inline bool is_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

inline int hex_value(char c) { return base::ascii::hex_digit_value(c); }

} // namespace json::detail
