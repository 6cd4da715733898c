#pragma once

// Memory kept out of swap for secrets the user types. Pages are counted: two secrets may share
// a page, and letting one go must not unlock the other.

#include <cstddef>

namespace ambro {

// Whether the pages holding [at, at + size) are now locked; false where the system refuses
// (a memory-lock limit), and the bytes are then only wiped.
bool lock_pages(const void* at, std::size_t size);
// Undoes one `lock_pages` of the same range that answered true.
void unlock_pages(const void* at, std::size_t size);

} // namespace ambro
