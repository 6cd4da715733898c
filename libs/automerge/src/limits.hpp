#pragma once

#include "automerge/error.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>

namespace automerge::detail {

// One budget for everything a load allocates beyond its input: inflated bytes, decoded operations
// and changes at their real size, and the bytes copied out of them. Runs and deflate let a few
// input bytes stand for millions of rows, so the budget follows the input as well as the caller's
// cap: a load may take `per_input_byte` bytes for each byte it reads, up to `per_cap_byte` times
// the cap, and at least `floor`.
class Limits {
public:
    // Real documents stay far below: a saved history of JSON entries takes about 110 bytes per
    // byte on load, a key overwritten a hundred thousand times about 280.
    static constexpr std::size_t per_input_byte = 1024;
    static constexpr std::size_t per_cap_byte = 64;
    static constexpr std::size_t floor = std::size_t{4} << 20;

    Limits(std::size_t max_bytes, std::size_t input_bytes)
        : left_(std::max(floor, std::min(scaled(max_bytes, per_cap_byte), scaled(input_bytes, per_input_byte))))
    {
    }

    std::expected<void, Error> take(std::size_t bytes)
    {
        if (bytes > left_) {
            left_ = 0;
            return std::unexpected(too_large());
        }
        left_ -= bytes;
        return {};
    }
    // `count` items of `each` bytes; counts come from the input and may be huge.
    std::expected<void, Error> take(std::size_t count, std::size_t each)
    {
        if (each != 0 && count > left_ / each) {
            left_ = 0;
            return std::unexpected(too_large());
        }
        return take(count * each);
    }
    std::size_t left() const { return left_; }

    static Error too_large() { return {ErrorCode::TooLarge, "Automerge data exceeds the size limit"}; }

private:
    static std::size_t scaled(std::size_t bytes, std::size_t factor)
    {
        return bytes > SIZE_MAX / factor ? SIZE_MAX : bytes * factor;
    }

    std::size_t left_;
};

} // namespace automerge::detail
