#pragma once

#include <cstdint>
#include <string_view>

namespace skelda::util {

// Walks UTF-8 text by positions counted in UTF-16 code units, whole characters at a time.
class Utf16Cursor {
public:
    explicit Utf16Cursor(std::string_view text) : text_(text) {}

    // The characters from the cursor up to `position`; empty when the cursor is already there
    // or past it. A position inside a two-unit character takes the whole character.
    std::string_view take_until(std::uint64_t position);
    std::string_view rest() const { return text_.substr(byte_); }

private:
    std::string_view text_;
    std::size_t byte_ = 0;
    std::uint64_t unit_ = 0;
};

// a + b, or the largest value when the sum does not fit.
constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

} // namespace skelda::util
