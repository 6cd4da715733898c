/*
 * Checks the column encoders and decoders on small columns. Values are encoded and compared with
 * fixed reference bytes, then decoded and compared with the input, so an error made alike in both
 * directions still shows. Other tests feed malformed bytes, a run far too long to expand and a
 * column whose compression fails, and look at the error code or at the data read back.
 */
#include "byte_reader.hpp"
#include "chunk.hpp"
#include "column_decoders.hpp"
#include "column_encoders.hpp"
#include "column_spec.hpp"
#include "limits.hpp"

#include "base/hex.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace automerge::detail {
namespace {

using Column = std::vector<std::optional<std::uint64_t>>;

// An empty optional is a null row, which is not the same as a row holding 0.
base::Bytes encode_uints(const Column& values)
{
    UintEncoder encoder;
    for (const auto& value : values) {
        value ? encoder.append(*value) : encoder.append_null();
    }
    return encoder.finish();
}

// For well-formed input: a decoding error makes value() throw, which fails the running test.
Column decode_uints(const base::Bytes& bytes)
{
    UintDecoder decoder(bytes);
    Column out;
    while (!decoder.done()) {
        out.push_back(decoder.next().value());
    }
    return out;
}

// Expected bytes are those the reference library wrote for the same columns.
TEST(AutomergeColumns, RunLengthEncodingMatchesTheReference)
{
    struct Case {
        Column values;
        const char* hex;
    };
    const std::vector<Case> cases{
        {{0, 1, 1, 1, 3}, "7f0003017f03"},
        {{std::nullopt, 0, 0, std::nullopt, std::nullopt}, "000102000002"},
        {{std::nullopt, std::nullopt}, ""},
        {{2, 2}, "0202"},
        {{1, 5}, "7e0105"},
        {{7}, "7f07"},
        {{1, 2, 2, 3, std::nullopt, 4}, "7f0102027f0300017f04"},
    };
    for (const auto& c : cases) {
        auto bytes = encode_uints(c.values);
        EXPECT_EQ(base::to_hex(bytes), c.hex);
        // An encoding of no bytes carries no row count, so there is nothing to compare a decoded
        // column with.
        if (!bytes.empty()) {
            auto decoded = decode_uints(bytes);
            EXPECT_EQ(decoded, c.values);
        }
    }
}

TEST(AutomergeColumns, StringDeltaAndBooleanColumnsMatchTheReference)
{
    StringEncoder strings;
    for (const char* key : {"m", "a", "b", "y", "x"}) {
        strings.append(key);
    }
    EXPECT_EQ(base::to_hex(strings.finish()), "7b016d0161016201790178");

    // The values fall as well as rise, 2 to 1 and 5 to 3, so negative steps are covered too.
    DeltaEncoder deltas;
    for (std::int64_t value : {2, 1, 5, 3, 4}) {
        deltas.append(value);
    }
    auto delta_bytes = deltas.finish();
    EXPECT_EQ(base::to_hex(delta_bytes), "7b027f047e01");
    DeltaDecoder delta_decoder(delta_bytes);
    for (std::int64_t expected : {2, 1, 5, 3, 4}) {
        EXPECT_EQ(delta_decoder.next().value(), expected);
    }

    struct BoolCase {
        std::vector<bool> values;
        const char* hex;
    };
    // Columns that begin with false and one that begins with true, with runs of one value and of
    // several.
    for (const auto& c : std::vector<BoolCase>{
             {{false, false, false, false, false}, "05"}, {{true}, "0001"}, {{false, true, true, false}, "010201"}}) {
        BooleanEncoder encoder;
        for (bool value : c.values) {
            encoder.append(value);
        }
        auto bytes = encoder.finish();
        EXPECT_EQ(base::to_hex(bytes), c.hex);
        BooleanDecoder decoder(bytes);
        for (bool value : c.values) {
            EXPECT_EQ(decoder.next().value(), value);
        }
        // The decoder has to stop after the last value and offer no further row.
        EXPECT_TRUE(decoder.done());
    }
}

TEST(AutomergeColumns, MalformedColumnsAreErrors)
{
    struct Case {
        const char* hex;
        ErrorCode code;
    };
    // A literal run longer than its data, a value cut short, an overlong number, invalid UTF-8.
    for (const auto& c : std::vector<Case>{{"7d0102", ErrorCode::Truncated},
                                           {"0280", ErrorCode::Truncated},
                                           {"7fffffffffffffffffffff01", ErrorCode::Malformed}}) {
        auto bytes = *base::from_hex(c.hex);
        UintDecoder decoder(bytes);
        std::optional<Error> error;
        // Rows before the bad spot may decode, so reading goes on to the first error. A column
        // that ends without one fails the assertion below.
        while (!decoder.done() && !error) {
            auto next = decoder.next();
            if (!next) {
                error = next.error();
            }
        }
        ASSERT_TRUE(error) << c.hex;
        EXPECT_EQ(error->code, c.code) << c.hex;
    }
    // Text is checked by the string decoder, so this input cannot go through the loop above, which
    // reads numbers.
    auto invalid_utf8 = *base::from_hex("7f01ff");
    StringDecoder strings(invalid_utf8);
    auto next = strings.next();
    ASSERT_FALSE(next);
    EXPECT_EQ(next.error().code, ErrorCode::Malformed);
}

TEST(AutomergeColumns, HugeRunsAreReadLazily)
{
    // One run of 2^62 values: reading a few rows must not expand it.
    auto bytes = *base::from_hex("8080808080808080c000"
                                 "09");
    UintDecoder decoder(bytes);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(decoder.next().value(), std::optional<std::uint64_t>(9));
    }
    // Three rows of 2^62 are taken, so the run must still be open.
    EXPECT_FALSE(decoder.done());
}

TEST(AutomergeColumns, AColumnThatCannotBeDeflatedIsStoredWhole)
{
    // zlib fails only on exhausted memory or sizes past 32 bits, so the failure is injected.
    struct Case {
        const char* name;
        // A plain function pointer, so a replacement has to be a function or a lambda without
        // captures.
        std::optional<base::Bytes> (*deflate)(base::ByteView);
        bool flagged;
    };
    const std::vector<Case> cases{
        {"deflated", deflate_raw, true},
        {"deflate fails", [](base::ByteView) -> std::optional<base::Bytes> { return std::nullopt; }, false},
    };
    const base::Bytes column_data = *base::from_hex("7f0102027f0300017f04"
                                                    "7f0102027f0300017f04");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        base::Bytes meta, data;
        write_columns({{column::action, column_data}}, meta, data, 4, c.deflate);
        // The reader below gets nothing but the written bytes, so the flag must agree with how the
        // data was stored: set over plain data, it would announce compression that is not there.
        EXPECT_EQ(meta[1] == (column::action | column::deflate_flag), c.flagged);
        // Meta goes first because read_meta and then read_data take their parts from the same
        // reader, one after the other.
        base::Bytes chunk = meta;
        chunk.insert(chunk.end(), data.begin(), data.end());
        ByteReader reader(chunk);
        ColumnSet columns;
        Limits limits(1 << 20, chunk.size());
        ASSERT_TRUE(columns.read_meta(reader));
        ASSERT_TRUE(columns.read_data(reader, limits));
        EXPECT_TRUE(reader.done());
        // Both cases must give back the same 20 bytes, whichever way they were stored.
        EXPECT_EQ(base::to_hex(columns.get(column::action)), base::to_hex(column_data));
    }
}

} // namespace
} // namespace automerge::detail
