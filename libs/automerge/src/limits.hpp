#pragma once

#include "automerge/error.hpp"

#include <cstddef>
#include <expected>

namespace automerge::detail {

// What one load may still allocate, derived from the caller's cap: inflated bytes, decoded rows
// (runs let a few bytes stand for many rows) and bytes copied out of those rows.
class Limits {
public:
    explicit Limits(std::size_t max_bytes)
        : inflated_left_(max_bytes), rows_left_(max_bytes), copied_left_(max_bytes * 16 + (1u << 20))
    {
    }

    std::expected<void, Error> take_inflated(std::size_t bytes) { return take(inflated_left_, bytes); }
    std::expected<void, Error> take_rows(std::size_t rows) { return take(rows_left_, rows); }
    std::expected<void, Error> take_copied(std::size_t bytes) { return take(copied_left_, bytes); }
    std::size_t inflated_left() const { return inflated_left_; }

private:
    static std::expected<void, Error> take(std::size_t& left, std::size_t amount)
    {
        if (amount > left) {
            return std::unexpected(Error{ErrorCode::TooLarge, "Automerge data exceeds the size limit"});
        }
        left -= amount;
        return {};
    }

    std::size_t inflated_left_;
    std::size_t rows_left_;
    std::size_t copied_left_;
};

} // namespace automerge::detail
