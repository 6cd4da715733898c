#pragma once

#include <cstddef>

namespace json::detail {

// The largest document a kept parser reads without growing: a parser grown past it for one
// large reply is released after use rather than pinning its buffers for the thread's life.
inline constexpr std::size_t kept_parser_capacity = 1024 * 1024;

// Document bytes the parsers that this thread keeps between documents can read without
// growing, summed over them.
std::size_t kept_parser_bytes();

} // namespace json::detail
