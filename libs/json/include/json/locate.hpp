#pragma once

#include "json/document.hpp"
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

// Where a streaming reader would report `error`, decoded from `text`: its own position when it has
// one; right after the key for an unknown variant or a duplicate field; else as `locate`.
std::optional<Position> locate_error(std::string_view text, const Error& error);

// `decode_document` for the program's own small payloads (actions, owner history): strict UTF-8,
// and every error names a position.
template <class T>
std::expected<T, Error> decode_document_located(std::string_view text)
{
    auto decoded = decode_document<T>(text, Utf8::strict);
    if (!decoded) decoded.error().position = locate_error(text, decoded.error());
    return decoded;
}

} // namespace json
