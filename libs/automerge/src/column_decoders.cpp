/*
 * Decodes stored columns one row at a time, keeping just the read position and the current run
 * between calls. The run-length decoder is the base: the delta decoder sums its numbers, and the
 * value decoder uses it to learn the type and size of each raw value. Rows must be read in order,
 * because a row's place follows from the rows before it. Running out of column data is not an
 * error for run-length, delta and boolean columns, while damaged data comes back as an `Error`.
 */
#include "column_decoders.hpp"

#include <bit>
#include <type_traits>

namespace automerge::detail {

// Integers are LEB128, unsigned or signed to match T; the remaining case is length-prefixed text,
// which is copied out of the column after the UTF-8 check.
template <typename T>
std::expected<T, Error> RleDecoder<T>::read_value()
{
    if constexpr (std::is_same_v<T, std::uint64_t>) {
        return reader_.uleb();
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return reader_.sleb();
    } else {
        auto bytes = reader_.prefixed();
        if (!bytes) {
            return std::unexpected(bytes.error());
        }
        std::string_view text = base::as_text(*bytes);
        if (!is_utf8(text)) {
            return std::unexpected(malformed("string column holds invalid UTF-8"));
        }
        return std::string(text);
    }
}

// A signed count opens each run: positive for one repeated value, negative for that many separate
// values, zero for nulls whose number follows. Bytes 03 07 give 7, 7, 7; bytes 7e 01 02 give 1, 2;
// bytes 00 02 give two nulls. A stored null and the end of the column both return nullopt, so a
// caller that must tell them apart asks `done()` first.
template <typename T>
std::expected<std::optional<T>, Error> RleDecoder<T>::next()
{
    // A loop, not a single check: a null run may have length zero, and then the next header has to
    // be read.
    while (remaining_ == 0) {
        if (reader_.done()) {
            return std::nullopt;
        }
        auto count = reader_.sleb();
        if (!count) {
            return std::unexpected(count.error());
        }
        if (*count > 0) {
            auto value = read_value();
            if (!value) {
                return std::unexpected(value.error());
            }
            kind_ = Kind::Run;
            remaining_ = static_cast<std::uint64_t>(*count);
            value_ = std::move(*value);
        } else if (*count < 0) {
            kind_ = Kind::Literal;
            // Negating in unsigned arithmetic also works for the smallest int64, whose magnitude
            // does not fit the signed type.
            remaining_ = std::uint64_t{0} - static_cast<std::uint64_t>(*count);
        } else {
            auto nulls = reader_.uleb();
            if (!nulls) {
                return std::unexpected(nulls.error());
            }
            kind_ = Kind::Nulls;
            remaining_ = *nulls;
        }
    }
    --remaining_;
    switch (kind_) {
    case Kind::Run: return value_;
    // Literal values are decoded one per call, so a damaged one shows up only when its row is
    // reached.
    case Kind::Literal: {
        auto value = read_value();
        if (!value) {
            return std::unexpected(value.error());
        }
        return std::optional<T>(std::move(*value));
    }
    case Kind::Nulls: break;
    }
    return std::nullopt;
}

// These match the `extern template` lines in the header; a further type needs a line in both
// places and a branch in `read_value`.
template class RleDecoder<std::uint64_t>;
template class RleDecoder<std::int64_t>;
template class RleDecoder<std::string>;

// A stored number is the difference from the last row that was not null; nulls leave the sum
// alone. Deltas 5, 1, null, 1 read as 5, 6, null, 7.
std::expected<std::optional<std::int64_t>, Error> DeltaDecoder::next()
{
    auto delta = deltas_.next();
    if (!delta) {
        return std::unexpected(delta.error());
    }
    if (!*delta) {
        return std::nullopt;
    }
    std::int64_t sum = 0;
    if (__builtin_add_overflow(absolute_, **delta, &sum)) {
        return std::unexpected(malformed("delta column overflows"));
    }
    absolute_ = sum;
    return std::optional<std::int64_t>(sum);
}

// Stored counts alternate between false and true, starting with false: counts 2, 3 give two false
// rows and then three true ones. A count of zero flips the value without giving a row, which is
// how a column that starts with true is stored. Past the end, rows read as false.
std::expected<bool, Error> BooleanDecoder::next()
{
    while (remaining_ == 0) {
        if (reader_.done()) {
            return false;
        }
        auto count = reader_.uleb();
        if (!count) {
            return std::unexpected(count.error());
        }
        value_ = !value_;
        remaining_ = *count;
    }
    --remaining_;
    return value_;
}

std::expected<RawValue, Error> ValueDecoder::next_raw()
{
    auto meta = meta_.next();
    if (!meta) {
        return std::unexpected(meta.error());
    }
    // A row without metadata is a null and takes nothing from the raw column.
    if (!*meta) {
        return RawValue{};
    }
    // The low four bits hold the type and the rest the length: metadata 0x36 means type 6 with
    // three raw bytes. The result views those bytes in the raw column and does not copy them.
    std::uint64_t length = **meta >> 4;
    auto bytes = raw_.bytes(length);
    if (!bytes) {
        return std::unexpected(truncated("value bytes"));
    }
    // The four bits may match no enumerator, so the plain number is kept too, and `decode_scalar`
    // switches on that.
    auto raw_type = static_cast<std::uint8_t>(**meta & 0x0f);
    return RawValue{static_cast<ValueType>(raw_type), raw_type, *bytes};
}

std::expected<ScalarValue, Error> ValueDecoder::next()
{
    auto raw = next_raw();
    if (!raw) {
        return std::unexpected(raw.error());
    }
    return decode_scalar(*raw);
}

// The stored length must fit the type exactly: a number that ends before its bytes do, or a null
// with bytes, is an error and not quietly accepted.
std::expected<ScalarValue, Error> decode_scalar(const RawValue& raw)
{
    auto expect_empty = [&](ScalarValue value) -> std::expected<ScalarValue, Error> {
        if (!raw.bytes.empty()) {
            return std::unexpected(malformed("null or boolean value with a length"));
        }
        return value;
    };
    auto read_whole_sleb = [&]() -> std::expected<std::int64_t, Error> {
        ByteReader reader(raw.bytes);
        auto number = reader.sleb();
        if (number && !reader.done()) {
            return std::unexpected(malformed("integer value with trailing bytes"));
        }
        return number;
    };
    switch (raw.raw_type) {
    case static_cast<std::uint8_t>(ValueType::Null): return expect_empty(Null{});
    case static_cast<std::uint8_t>(ValueType::False): return expect_empty(false);
    case static_cast<std::uint8_t>(ValueType::True): return expect_empty(true);
    case static_cast<std::uint8_t>(ValueType::Uint): {
        ByteReader reader(raw.bytes);
        auto number = reader.uleb();
        if (!number) {
            return std::unexpected(number.error());
        }
        if (!reader.done()) {
            return std::unexpected(malformed("integer value with trailing bytes"));
        }
        return Uint{*number};
    }
    case static_cast<std::uint8_t>(ValueType::Int): {
        auto number = read_whole_sleb();
        if (!number) {
            return std::unexpected(number.error());
        }
        return *number;
    }
    case static_cast<std::uint8_t>(ValueType::Float): {
        if (raw.bytes.size() != 8) {
            return std::unexpected(malformed("float value is not 8 bytes"));
        }
        std::uint64_t bits = 0;
        // Starting at the last byte puts byte 0 in the lowest bits, so the result is little-endian
        // whatever the host's byte order.
        for (int i = 7; i >= 0; --i) {
            bits = (bits << 8) | raw.bytes[static_cast<std::size_t>(i)];
        }
        return std::bit_cast<double>(bits);
    }
    case static_cast<std::uint8_t>(ValueType::String): {
        std::string_view text = base::as_text(raw.bytes);
        if (!is_utf8(text)) {
            return std::unexpected(malformed("string value holds invalid UTF-8"));
        }
        return std::string(text);
    }
    case static_cast<std::uint8_t>(ValueType::Bytes): return base::Bytes(raw.bytes.begin(), raw.bytes.end());
    case static_cast<std::uint8_t>(ValueType::Counter):
        return std::unexpected(Error{ErrorCode::Unsupported, "counters are not supported"});
    case static_cast<std::uint8_t>(ValueType::Timestamp): {
        auto number = read_whole_sleb();
        if (!number) {
            return std::unexpected(number.error());
        }
        return Timestamp{*number};
    }
    default: return std::unexpected(Error{ErrorCode::Unsupported, "unknown value types are not supported"});
    }
}

// Steps over values as signed LEB128, which suits integer columns; in a string column the text
// would be taken for run headers.
std::size_t count_rows(base::ByteView column, std::size_t at_most)
{
    ByteReader reader(column);
    std::size_t rows = 0;
    while (!reader.done() && rows < at_most) {
        auto count = reader.sleb();
        if (!count) {
            break;
        }
        std::uint64_t n = 0;
        if (*count > 0) {
            n = static_cast<std::uint64_t>(*count);
            if (!reader.sleb()) {
                break;
            }
        } else if (*count < 0) {
            n = std::uint64_t{0} - static_cast<std::uint64_t>(*count);
            // Stopping at `at_most` can leave the reader inside the run, but `rows` then reaches
            // the limit and the outer loop ends too.
            for (std::uint64_t i = 0; i < n && i < at_most; ++i) {
                if (!reader.sleb()) {
                    // A literal run that breaks off adds none of its rows.
                    return std::min(rows, at_most);
                }
            }
        } else {
            auto nulls = reader.uleb();
            if (!nulls) {
                break;
            }
            n = *nulls;
        }
        // Capping each run before adding it keeps a huge count from wrapping the sum: with a limit
        // of 100 and 40 rows so far, a run of 2^60 gives 140, which the return cuts to 100.
        rows += static_cast<std::size_t>(std::min<std::uint64_t>(n, at_most));
    }
    return std::min(rows, at_most);
}

} // namespace automerge::detail
