#pragma once

#include <cstddef>

namespace ambro::backend {

// Entries taken from one catalogue reply: far more than a page shows, and few enough that
// merging them into the library on the interface thread stays quick. The rest are dropped.
inline constexpr std::size_t max_reply_entries = 500;

} // namespace ambro::backend
