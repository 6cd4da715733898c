#pragma once

// The one JSON string escape that the writer and the warning texts share.

#include <cstddef>
#include <string>
#include <string_view>

namespace json::detail {

// Appends `text` quoted: the quote, the backslash and the control characters escaped (the short
// forms JSON has, `\u00XX` with lowercase hex for the rest), every other byte as it is, so the
// caller hands in valid UTF-8. With a `limit`, copying stops once `out` holds more than `limit`
// bytes: the caller cuts there, and a long string costs no more than the limit (the closing quote
// is still written).
void append_escaped(std::string& out, std::string_view text, std::size_t limit = std::string::npos);

} // namespace json::detail
