#pragma once

#include "byte_reader.hpp"
#include "value_type.hpp"

#include "automerge/value.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace automerge::detail {

// Reads a run-length encoded column row by row without expanding runs; past its end a column
// reads as nulls.
template <typename T>
class RleDecoder {
public:
    RleDecoder() : reader_({}) {}
    explicit RleDecoder(base::ByteView data) : reader_(data) {}

    std::expected<std::optional<T>, Error> next();
    bool done() const { return remaining_ == 0 && reader_.done(); }

private:
    std::expected<T, Error> read_value();

    enum class Kind { Run, Literal, Nulls };
    ByteReader reader_;
    Kind kind_ = Kind::Nulls;
    std::uint64_t remaining_ = 0;
    T value_{};
};

extern template class RleDecoder<std::uint64_t>;
extern template class RleDecoder<std::int64_t>;
extern template class RleDecoder<std::string>;

using UintDecoder = RleDecoder<std::uint64_t>;
using StringDecoder = RleDecoder<std::string>;

class DeltaDecoder {
public:
    DeltaDecoder() = default;
    explicit DeltaDecoder(base::ByteView data) : deltas_(data) {}

    std::expected<std::optional<std::int64_t>, Error> next();
    bool done() const { return deltas_.done(); }

private:
    RleDecoder<std::int64_t> deltas_;
    std::int64_t absolute_ = 0;
};

class BooleanDecoder {
public:
    BooleanDecoder() : reader_({}) {}
    explicit BooleanDecoder(base::ByteView data) : reader_(data) {}

    std::expected<bool, Error> next();
    bool done() const { return remaining_ == 0 && reader_.done(); }

private:
    ByteReader reader_;
    bool value_ = true; // flipped before the first run, which counts false values
    std::uint64_t remaining_ = 0;
};

struct RawValue {
    ValueType type = ValueType::Null;
    std::uint8_t raw_type = 0;
    base::ByteView bytes;
};

class ValueDecoder {
public:
    ValueDecoder() : raw_({}) {}
    ValueDecoder(base::ByteView meta, base::ByteView raw) : meta_(meta), raw_(raw) {}

    std::expected<RawValue, Error> next_raw();
    // Scalars this library supports; counters and unknown types are `Unsupported` errors.
    std::expected<ScalarValue, Error> next();
    bool done() const { return meta_.done() && raw_.done(); }

private:
    UintDecoder meta_;
    ByteReader raw_;
};

std::expected<ScalarValue, Error> decode_scalar(const RawValue& raw);

// The rows of a run-length encoded column, for reserving room; a damaged column counts as far as
// it reads, and counting stops at `at_most`.
std::size_t count_rows(base::ByteView column, std::size_t at_most);

} // namespace automerge::detail
