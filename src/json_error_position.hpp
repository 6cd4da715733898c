#pragma once

#include "json/error.hpp"

#include <optional>
#include <string_view>

namespace ambro {

// Where a streaming reader stands when it reports a decoding error that the tree decoder found
// without a position: after the offending string or key, after the closing bracket of a record
// with a missing field or too few values, after the repeated key of a duplicate field. `text` is
// the document the error came from; an error that already has a position keeps it.
std::optional<json::Position> stream_position(std::string_view text, const json::Error& error);

} // namespace ambro
