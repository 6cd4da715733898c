#pragma once

#include "json/error.hpp"

#include <optional>
#include <span>
#include <string_view>

namespace json {

// Where the value at `path` ends in `text`: the position a streaming reader stands at after
// reading that value, which is where serde_json reports an error raised by it. For callers that
// append a position to decoding errors (Error::position is empty for those); nullopt when the
// text holds no value at that path.
std::optional<Position> locate(std::string_view text, std::span<const PathStep> path);

} // namespace json
