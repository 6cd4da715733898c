#pragma once

#include "automerge/value.hpp"

#include "base/bytes.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace automerge::detail {

// Run-length encoding as the reference library writes it: runs of equal values, literal runs of
// distinct values, null runs; a column of nothing but nulls is written as no bytes at all.
template <typename T>
class RleEncoder {
public:
    void append(const T& value);
    void append_null();
    base::Bytes finish();

private:
    enum class State { Empty, NullRun, LoneValue, Run, Literal };
    void flush_run();
    void flush_literal();
    void flush_nulls();
    // Writes the values held back for a possible run.
    void flush_values();
    static void write_value(base::Bytes& out, const T& value);

    base::Bytes out_;
    State state_ = State::Empty;
    T last_{};
    std::uint64_t count_ = 0;
    // A literal run's values, already encoded: its length is written before them.
    base::Bytes literal_;
    std::uint64_t literal_count_ = 0;
    bool any_value_ = false;
};

extern template class RleEncoder<std::uint64_t>;
extern template class RleEncoder<std::int64_t>;
extern template class RleEncoder<std::string>;

using UintEncoder = RleEncoder<std::uint64_t>;
using StringEncoder = RleEncoder<std::string>;

class DeltaEncoder {
public:
    void append(std::int64_t value);
    void append_null() { deltas_.append_null(); }
    base::Bytes finish() { return deltas_.finish(); }

private:
    RleEncoder<std::int64_t> deltas_;
    std::int64_t absolute_ = 0;
};

// Alternating run lengths, starting with a run of false.
class BooleanEncoder {
public:
    void append(bool value);
    base::Bytes finish();

private:
    base::Bytes out_;
    bool last_ = false;
    std::uint64_t count_ = 0;
};

// At least the bytes `value` takes in a raw value column.
std::size_t raw_size_bound(const ScalarValue& value);

// The value metadata column (length << 4 | type) and the raw bytes column.
class ValueEncoder {
public:
    void append(const ScalarValue& value);
    void append_bytes(const base::Bytes& bytes);
    void reserve_raw(std::size_t bytes) { raw_.reserve(bytes); }
    base::Bytes finish_meta() { return meta_.finish(); }
    base::Bytes finish_raw() { return std::move(raw_); }

private:
    UintEncoder meta_;
    base::Bytes raw_;
};

} // namespace automerge::detail
