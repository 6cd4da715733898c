/*
 * Decodes one-member JSON objects and compares the outcome, value or error text, with tables of
 * expected strings. decoded_text wraps a raw JSON fragment as the member "v", parses it into a
 * Holder or DecimalHolder and renders success and failure alike as text, so one table can mix
 * target types and outcomes. Holder reads plain JSON scalars, while DecimalHolder passes its
 * member through DecimalString, which takes integers written inside JSON strings. The last test
 * uses the same codec on an optional field of Video.
 */
#include "test_records.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace json::testing {
namespace {

// The JSON key "v" must match the one decoded_text writes, here and in DecimalHolder.
template <class T>
struct Holder {
    T value{};
    static constexpr auto json_schema() { return record<Holder>("Holder", required<&Holder::value>("v")); }
};

template <class T>
struct DecimalHolder {
    T value{};
    static constexpr auto json_schema()
    {
        // The second template argument changes only how the member is read; its C++ type stays T,
        // so the range check still follows T.
        return record<DecimalHolder>("DecimalHolder", required<&DecimalHolder::value, DecimalString>("v"));
    }
};

// The argument is raw JSON, not the text of a string: 42 builds {"v":42}, while "42" with its
// quotes builds {"v":"42"}.
template <class T>
std::string decoded_text(std::string_view value)
{
    // Doubled braces are fmt's escape for literal ones; the single pair in the middle takes the
    // fragment.
    auto result = parse<T>(fmt::format(R"({{"v":{}}})", value));
    if (!result) return "error: " + result.error().message;
    return fmt::format("{}", result->value);
}

TEST(JsonScalar, IntegersAreRangeChecked)
{
    struct Case {
        // A function pointer lets each row pick its own instantiation, so different target types
        // share one array.
        std::string (*decode)(std::string_view);
        std::string_view input;
        std::string_view expected;
    };
    // Rows sit on the limits: 255 fits u8 and 256 does not. An integer out of range is an "invalid
    // value", while the wrong kind of JSON is an "invalid type", so 1.0 is refused for u64
    // although it is whole. The reverse is allowed: double takes the integer 7.
    const Case cases[] = {
        {decoded_text<Holder<std::uint8_t>>, "255", "255"},
        {decoded_text<Holder<std::uint8_t>>, "256", "error: invalid value: integer `256`, expected u8"},
        {decoded_text<Holder<std::uint16_t>>, "-1", "error: invalid value: integer `-1`, expected u16"},
        {decoded_text<Holder<std::uint32_t>>, "4294967295", "4294967295"},
        {decoded_text<Holder<std::uint32_t>>, "4294967296", "error: invalid value: integer `4294967296`, expected u32"},
        {decoded_text<Holder<std::uint64_t>>, "18446744073709551615", "18446744073709551615"},
        {decoded_text<Holder<std::uint64_t>>, "1.0", "error: invalid type: floating point `1.0`, expected u64"},
        {decoded_text<Holder<std::uint64_t>>, "\"1\"", "error: invalid type: string \"1\", expected u64"},
        {decoded_text<Holder<std::int64_t>>, "-9223372036854775808", "-9223372036854775808"},
        {decoded_text<Holder<std::int64_t>>, "9223372036854775808",
         "error: invalid value: integer `9223372036854775808`, expected i64"},
        {decoded_text<Holder<double>>, "7", "7"},
        {decoded_text<Holder<double>>, "-2.5e3", "-2500"},
        {decoded_text<Holder<double>>, "true", "error: invalid type: boolean `true`, expected f64"},
        {decoded_text<Holder<bool>>, "false", "false"},
        {decoded_text<Holder<bool>>, "0", "error: invalid type: integer `0`, expected a boolean"},
        {decoded_text<Holder<std::string>>, R"("a\"\u00e9")", "a\"\xC3\xA9"},
        {decoded_text<Holder<std::string>>, "[]", "error: invalid type: sequence, expected a string"},
        {decoded_text<Holder<std::string>>, "{}", "error: invalid type: map, expected a string"},
    };
    for (const auto& [decode, input, expected] : cases) {
        // Streaming the input names the failing row, and EXPECT lets the remaining rows run.
        EXPECT_EQ(decode(input), expected) << input;
    }
}

TEST(JsonScalar, DecimalStrings)
{
    struct Case {
        std::string (*decode)(std::string_view);
        std::string_view input;
        std::string_view expected;
    };
    using U32 = DecimalHolder<std::uint32_t>;
    using U64 = DecimalHolder<std::uint64_t>;
    using I64 = DecimalHolder<std::int64_t>;
    // A leading plus and leading zeros are accepted, but a sign with no digits is an invalid
    // digit, unlike the empty string, which has its own error. Unsigned targets refuse a minus
    // even for -0. Non-ASCII digits do not count as digits. Overflow names its direction: one
    // below the i64 minimum is "too small", one above the maximum "too large". A bare 42 or null
    // fails earlier, because a string is expected.
    const Case cases[] = {
        {decoded_text<U32>, R"("42")", "42"},
        {decoded_text<U32>, R"("+42")", "42"},
        {decoded_text<U32>, R"("0007")", "7"},
        {decoded_text<U32>, R"("4294967295")", "4294967295"},
        {decoded_text<U32>, R"("4294967296")", "error: number too large to fit in target type"},
        {decoded_text<U32>, R"("")", "error: cannot parse integer from empty string"},
        {decoded_text<U32>, R"("+")", "error: invalid digit found in string"},
        {decoded_text<U32>, R"("-1")", "error: invalid digit found in string"},
        {decoded_text<U32>, R"("-0")", "error: invalid digit found in string"},
        {decoded_text<U32>, R"(" 1")", "error: invalid digit found in string"},
        {decoded_text<U32>, R"("1,234")", "error: invalid digit found in string"},
        {decoded_text<U32>, R"("1.5")", "error: invalid digit found in string"},
        {decoded_text<U32>, R"("١")", "error: invalid digit found in string"},
        {decoded_text<U32>, "42", "error: invalid type: integer `42`, expected a string"},
        {decoded_text<U32>, "null", "error: invalid type: null, expected a string"},
        {decoded_text<U64>, R"("18446744073709551615")", "18446744073709551615"},
        {decoded_text<U64>, R"("18446744073709551616")", "error: number too large to fit in target type"},
        {decoded_text<U64>, R"("99999999999999999999999")", "error: number too large to fit in target type"},
        {decoded_text<I64>, R"("-9223372036854775808")", "-9223372036854775808"},
        {decoded_text<I64>, R"("-9223372036854775809")", "error: number too small to fit in target type"},
        {decoded_text<I64>, R"("9223372036854775808")", "error: number too large to fit in target type"},
        {decoded_text<I64>, R"("+5")", "5"},
        {decoded_text<I64>, R"("-")", "error: invalid digit found in string"},
        {decoded_text<I64>, R"("--1")", "error: invalid digit found in string"},
    };
    for (const auto& [decode, input, expected] : cases) {
        EXPECT_EQ(decode(input), expected) << input;
    }
}

TEST(JsonScalar, OptionalDecimalStringTakesNullAsNone)
{
    auto absent = parse<Video>(R"({"videoId":"v"})");
    auto null = parse<Video>(R"({"videoId":"v","viewCount":null})");
    auto present = parse<Video>(R"({"videoId":"v","viewCount":"12"})");
    // Stops the test before a failed result is dereferenced below.
    ASSERT_TRUE(absent && null && present);
    // Tests that the optional is empty; a count decoded as 0 would fail here.
    EXPECT_FALSE(absent->views);
    EXPECT_FALSE(null->views);
    EXPECT_EQ(present->views, 12u);
}

} // namespace
} // namespace json::testing
