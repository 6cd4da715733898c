#pragma once

#include "json/value.hpp"

#include <cstddef>
#include <string>

namespace json {

// Longest element text a warning carries; a dropped page-sized renderer must not cost a
// page-sized log line.
inline constexpr std::size_t warning_text_limit = 1024;

// The compact JSON text of a parsed value, written straight from the parser's tree: members in
// document order with repeated keys kept, serde's escaping and number forms. Text past `limit`
// bytes is cut at a character boundary and "…" is appended; writing stops there too.
std::string warning_text(const Value& value, std::size_t limit = warning_text_limit);

} // namespace json
