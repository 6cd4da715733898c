#pragma once

#include <cstddef>

namespace json::detail {

// The largest document a kept parser reads without growing: the HTTP client's body cap. Fresh
// buffers cost a reply of megabytes more than its parse: a page fault for every 4 KiB the parse
// writes, and the tape (8 bytes reserved per byte of text) lies past glibc's 32 MiB ceiling for
// reuse from 4 MiB of text on, so it would be mapped anew for every such reply. A parser grown
// past it for a larger document is released after use. A kept parser holds resident what its
// largest document touched (about 2.3 bytes per byte of a served reply), not all it reserved.
inline constexpr std::size_t kept_parser_capacity = 8 * 1024 * 1024;

// Document bytes the parsers that this thread keeps between documents can read without
// growing, summed over them.
std::size_t kept_parser_bytes();

} // namespace json::detail
