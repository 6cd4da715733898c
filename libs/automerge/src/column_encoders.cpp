/*
 * Builds columns row by row in the form the column decoders read. The run-length encoder holds
 * back the latest value until the next row shows whether it repeats, so the last rows reach the
 * output only through `finish`. The delta encoder passes differences to it, and the value encoder
 * passes it a type and length for each value while the bytes go to a second column. The boolean
 * encoder counts its own alternating runs. Finishing moves the bytes out of the encoder.
 */
#include "column_encoders.hpp"

#include "byte_reader.hpp"
#include "value_type.hpp"

#include <bit>
#include <cstring>

namespace automerge::detail {

template <typename T>
void RleEncoder<T>::write_value(base::Bytes& out, const T& value)
{
    if constexpr (std::is_same_v<T, std::uint64_t>) {
        write_uleb(out, value);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        write_sleb(out, value);
    } else {
        write_uleb(out, value.size());
        out.insert(out.end(), value.begin(), value.end());
    }
}

template <typename T>
void RleEncoder<T>::flush_run()
{
    write_sleb(out_, static_cast<std::int64_t>(count_));
    write_value(out_, last_);
}

// The negative count marks separate values: 4 and 5 are written as -2, 4, 5.
template <typename T>
void RleEncoder<T>::flush_literal()
{
    write_sleb(out_, -static_cast<std::int64_t>(literal_count_));
    out_.insert(out_.end(), literal_.begin(), literal_.end());
    literal_.clear();
    literal_count_ = 0;
}

// A null run is a zero followed by its length. `count_` serves value runs and null runs alike, so
// a run has to be flushed before the other kind starts counting.
template <typename T>
void RleEncoder<T>::flush_nulls()
{
    write_sleb(out_, 0);
    write_uleb(out_, count_);
}

// In the states LoneValue, Run and Literal, `last_` is a value not yet written, and in Literal
// `literal_` holds the values before it. Appending 1, 2, 2, 3 first moves 1 into the literal; the
// second 2 writes -1, 1 and starts a run; 3 writes 2, 2 and is held alone; `finish` then writes
// -1, 3.
template <typename T>
void RleEncoder<T>::append(const T& value)
{
    any_value_ = true;
    switch (state_) {
    case State::Empty: break;
    case State::NullRun: flush_nulls(); break;
    case State::LoneValue:
        if (last_ == value) {
            state_ = State::Run;
            count_ = 2;
            return;
        }
        write_value(literal_, last_);
        ++literal_count_;
        last_ = value;
        state_ = State::Literal;
        return;
    case State::Run:
        if (last_ == value) {
            ++count_;
            return;
        }
        flush_run();
        break;
    case State::Literal:
        if (last_ == value) {
            // The held value belongs to the new run, so the literal is closed without it and the
            // count starts at 2.
            flush_literal();
            state_ = State::Run;
            count_ = 2;
            return;
        }
        write_value(literal_, last_);
        ++literal_count_;
        last_ = value;
        return;
    }
    // Reached from Empty, NullRun and Run, once the earlier run is written: the new value is held
    // with nothing before it.
    last_ = value;
    state_ = State::LoneValue;
}

// Leaves `state_` as it is, so callers must set it afterwards, or the held value would be written
// again. A lone value goes out as a literal of one.
template <typename T>
void RleEncoder<T>::flush_values()
{
    switch (state_) {
    case State::LoneValue:
    case State::Literal:
        write_value(literal_, last_);
        ++literal_count_;
        flush_literal();
        break;
    case State::Run: flush_run(); break;
    case State::Empty:
    case State::NullRun: break;
    }
}

template <typename T>
void RleEncoder<T>::append_null()
{
    if (state_ == State::NullRun) {
        ++count_;
        return;
    }
    // Must come before `count_` is set, since `flush_run` still reads the old run's length from
    // it.
    flush_values();
    state_ = State::NullRun;
    count_ = 1;
}

template <typename T>
base::Bytes RleEncoder<T>::finish()
{
    if (state_ == State::NullRun) {
        // A column of nulls alone stays empty and still decodes to nulls, as a decoder returns
        // them past the end. Nulls after a value are written out.
        if (any_value_) {
            flush_nulls();
        }
    } else {
        flush_values();
    }
    state_ = State::Empty;
    return std::move(out_);
}

template class RleEncoder<std::uint64_t>;
template class RleEncoder<std::int64_t>;
template class RleEncoder<std::string>;

// Rows that rise evenly become runs: 10, 11, 12, 13 is stored as 10 and then three times 1. Nulls
// do not touch `absolute_`, so the next difference counts from the last real value, as
// `DeltaDecoder` expects.
void DeltaEncoder::append(std::int64_t value)
{
    // Counters and times stay far from the limits; wrapping keeps the arithmetic defined anyway.
    auto delta = static_cast<std::int64_t>(static_cast<std::uint64_t>(value) - static_cast<std::uint64_t>(absolute_));
    deltas_.append(delta);
    absolute_ = value;
}

// Counting starts at zero false rows, so a column that begins with true gets a leading 0: true,
// true, false becomes 0, 2, 1.
void BooleanEncoder::append(bool value)
{
    if (value == last_) {
        ++count_;
        return;
    }
    write_uleb(out_, count_);
    last_ = value;
    count_ = 1;
}

base::Bytes BooleanEncoder::finish()
{
    // The count is zero only when nothing was appended, and the column then stays empty.
    if (count_ > 0) {
        write_uleb(out_, count_);
    }
    count_ = 0;
    last_ = false;
    return std::move(out_);
}

std::size_t raw_size_bound(const ScalarValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value)) {
        return text->size();
    }
    if (const auto* bytes = std::get_if<base::Bytes>(&value)) {
        return bytes->size();
    }
    return 10; // a LEB128 number or a float
}

void ValueEncoder::append(const ScalarValue& value)
{
    // Written straight into the raw column; the metadata needs the length written.
    const std::size_t start = raw_.size();
    ValueType type = ValueType::Null;
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            // A null still gets a metadata entry of length zero through `append`, not
            // `append_null`, so it counts as a value in that column.
            if constexpr (std::is_same_v<V, Null>) {
                type = ValueType::Null;
            } else if constexpr (std::is_same_v<V, bool>) {
                type = v ? ValueType::True : ValueType::False;
            } else if constexpr (std::is_same_v<V, std::int64_t>) {
                type = ValueType::Int;
                write_sleb(raw_, v);
            } else if constexpr (std::is_same_v<V, Uint>) {
                type = ValueType::Uint;
                write_uleb(raw_, v.value);
            } else if constexpr (std::is_same_v<V, double>) {
                type = ValueType::Float;
                auto bits = std::bit_cast<std::uint64_t>(v);
                // Lowest byte first, the order `decode_scalar` puts together again.
                for (int i = 0; i < 8; ++i) {
                    raw_.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
                }
            } else if constexpr (std::is_same_v<V, std::string>) {
                type = ValueType::String;
                raw_.insert(raw_.end(), v.begin(), v.end());
            } else if constexpr (std::is_same_v<V, base::Bytes>) {
                type = ValueType::Bytes;
                raw_.insert(raw_.end(), v.begin(), v.end());
            } else {
                // Reached by elimination: another alternative in `ScalarValue` would land here too
                // unless it gets its own branch.
                type = ValueType::Timestamp;
                write_sleb(raw_, v.millis);
            }
        },
        value);
    // The type has to fit the low four bits. The integer 300 takes two raw bytes, so its metadata
    // is 0x20 plus the type.
    meta_.append((static_cast<std::uint64_t>(raw_.size() - start) << 4) | static_cast<std::uint64_t>(type));
}

// Gives the same result as `append` for a byte string, without needing a `ScalarValue` around it.
void ValueEncoder::append_bytes(const base::Bytes& bytes)
{
    meta_.append((static_cast<std::uint64_t>(bytes.size()) << 4) | static_cast<std::uint64_t>(ValueType::Bytes));
    raw_.insert(raw_.end(), bytes.begin(), bytes.end());
}

} // namespace automerge::detail
