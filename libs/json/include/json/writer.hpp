#pragma once

#include "json/tree.hpp"

#include <string>

namespace json {

// No whitespace. Strings escape only the quote, the backslash and control characters; other
// characters stay raw UTF-8 (invalid bytes become U+FFFD).
std::string write_compact(const Tree& tree);

// Two-space indentation, "key": value, `[]`/`{}` when empty, no final newline.
std::string write_pretty(const Tree& tree);

// The compact text of a parsed value, keys in document order (a repeated key keeps its first
// place and its last value).
std::string compact_text(const Value& value);

} // namespace json
