#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace json {

class Value;

// 1-based line; column counts bytes from the start of the line (1 = first byte).
struct Position {
    std::size_t line = 0;
    std::size_t column = 0;
    friend bool operator==(const Position&, const Position&) = default;
};

// One step from a value to a child: an object key or an array index.
using PathStep = std::variant<std::string, std::size_t>;

struct Error {
    std::string message;
    // Known for the reader's own errors (syntax, nesting, trailing text). Errors found while
    // decoding the parsed tree (types, ranges, missing or duplicate fields, variants) have none:
    // the tree keeps no offsets. A caller that must report one can find the failing value with
    // `path` and `json::locate` (locate.hpp).
    std::optional<Position> position;
    // From the document root to the value whose decoding failed.
    std::vector<PathStep> path;

    // The message, followed by " at line {} column {}" when the position is known.
    std::string text() const;
};

using Status = std::expected<void, Error>;

namespace detail {
inline thread_local unsigned quiet_depth = 0;
}

// Held while a decoder tries a value whose failure it drops unread (an alternative of an
// untagged enum, a field defaulted on error, an element of a skipping list): errors made
// meanwhile are still errors but carry no words and no path, which a service reply full of
// such tries would otherwise pay to write and throw away.
class QuietErrors {
public:
    QuietErrors() { ++detail::quiet_depth; }
    ~QuietErrors() { --detail::quiet_depth; }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;
};

inline bool errors_quiet() { return detail::quiet_depth != 0; }

// Error constructors with the serde-style texts every decoder shares.
Error custom_error(std::string message);
// "invalid type: {found}, expected {expected}"
Error invalid_type(const Value& found, std::string_view expected);
Error invalid_type(std::string_view found, std::string_view expected);
// "invalid value: {found}, expected {expected}"
Error invalid_value(const Value& found, std::string_view expected);
Error invalid_value(std::string_view found, std::string_view expected);
// "invalid length {length}, expected {expected}"
Error invalid_length(std::size_t length, std::string_view expected);
Error missing_field(std::string_view name);
Error duplicate_field(std::string_view name);
// "unknown variant `{}`, expected one of `a`, `b`, ..." (or "there are no variants").
Error unknown_variant(std::string_view name, std::span<const std::string_view> expected);

// How a value is named in the texts above: "integer `5`", "string \"a\"", "map", ...
std::string describe(const Value& value);

// "struct X with 1 element" / "... with N elements".
std::string count_text(std::string_view prefix, std::string_view name, std::size_t count);

// Records the step on the way out of a failed child decode.
inline Error&& at(Error&& error, PathStep step)
{
    if (errors_quiet()) return std::move(error);
    error.path.insert(error.path.begin(), std::move(step));
    return std::move(error);
}

} // namespace json
