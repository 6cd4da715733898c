/*
 * Parses decimal text into 64-bit integers within bounds the caller gives, returning either the
 * number or an error message. Both entry points reject empty text, strip at most one sign and hand
 * the rest to a shared digit loop, which works on unsigned magnitudes. The signed parser then
 * restores the sign.
 */
#include "json/decimal.hpp"

namespace json {
namespace {

constexpr std::string_view empty_text = "cannot parse integer from empty string";
constexpr std::string_view invalid_digit = "invalid digit found in string";
constexpr std::string_view too_large = "number too large to fit in target type";
constexpr std::string_view too_small = "number too small to fit in target type";

// Reads the digits as a magnitude of at most `limit`; `overflow` is the error past it.
std::expected<std::uint64_t, std::string> magnitude(std::string_view digits, std::uint64_t limit,
                                                    std::string_view overflow)
{
    // Reached by a lone "+" or "-", which therefore reports a bad digit, not empty text.
    if (digits.empty()) return std::unexpected(std::string(invalid_digit));
    std::uint64_t total = 0;
    bool over = false;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::unexpected(std::string(invalid_digit));
        auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying: with limit 127, "128" arrives here with total 12 and digit 8,
        // and 12 > (127 - 8) / 10 = 11.
        if (over || total > (limit - digit) / 10) {
            // Scanning goes on so that a later non-digit still wins over the range error.
            over = true;
            continue;
        }
        total = total * 10 + digit;
    }
    if (over) return std::unexpected(std::string(overflow));
    return total;
}

} // namespace

std::expected<std::uint64_t, std::string> parse_decimal_unsigned(std::string_view text, std::uint64_t max)
{
    if (text.empty()) return std::unexpected(std::string(empty_text));
    if (text.front() == '+') text.remove_prefix(1);
    return magnitude(text, max, too_large);
}

std::expected<std::int64_t, std::string> parse_decimal_signed(std::string_view text, std::int64_t min, std::int64_t max)
{
    if (text.empty()) return std::unexpected(std::string(empty_text));
    bool negative = text.front() == '-';
    if (negative || text.front() == '+') text.remove_prefix(1);
    if (!negative) {
        auto value = magnitude(text, static_cast<std::uint64_t>(max), too_large);
        if (!value) return std::unexpected(std::move(value.error()));
        return static_cast<std::int64_t>(*value);
    }
    // The magnitude of min does not fit the signed type itself.
    auto limit = static_cast<std::uint64_t>(-(min + 1)) + 1;
    auto value = magnitude(text, limit, too_small);
    if (!value) return std::unexpected(std::move(value.error()));
    // For the lowest 64-bit min, 2^63 has no positive signed form to negate, so min is returned
    // directly.
    if (*value == limit) return min;
    return -static_cast<std::int64_t>(*value);
}

} // namespace json
