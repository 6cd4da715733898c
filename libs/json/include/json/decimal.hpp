/*
 * Converts between integers and the decimal strings that carry them in JSON. DecimalString passes
 * the text to the parsers with the limits of the target type and wraps their message in a decode
 * error. The overloads for optional map null to none and back.
 */
#pragma once

#include "json/decode.hpp"
#include "json/tree.hpp"

#include <concepts>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace json {

// Base-10 integer text: optional "+" (or "-" when signed), then ASCII digits only. Errors are
// the integer reader's messages ("invalid digit found in string", ...).
std::expected<std::uint64_t, std::string> parse_decimal_unsigned(std::string_view text, std::uint64_t max);
std::expected<std::int64_t, std::string> parse_decimal_signed(std::string_view text, std::int64_t min,
                                                              std::int64_t max);

// Codec for counts the service sends as decimal strings: `json::defaulted<&V::views, json::DecimalString>(...)`.
struct DecimalString {
    template <class T>
        requires std::integral<T>
    static Status decode(const Value& value, T& out)
    {
        // A bare JSON number is refused: "12" can decode, 12 cannot.
        if (value.kind() != Kind::string) return std::unexpected(invalid_type(value, "a string"));
        if constexpr (std::unsigned_integral<T>) {
            auto parsed = parse_decimal_unsigned(value.string(), std::numeric_limits<T>::max());
            if (!parsed) return std::unexpected(custom_error(std::move(parsed.error())));
            // The parser was given T's own maximum, 255 for uint8_t, so a result within it
            // survives the narrowing.
            out = static_cast<T>(*parsed);
        } else {
            auto parsed =
                parse_decimal_signed(value.string(), std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
            if (!parsed) return std::unexpected(custom_error(std::move(parsed.error())));
            out = static_cast<T>(*parsed);
        }
        return {};
    }

    template <class T>
        requires std::integral<T>
    static Tree encode(T value)
    {
        return Tree{std::to_string(value)};
    }

    template <class T>
    static Tree encode(const std::optional<T>& value)
    {
        if (!value) return Tree{nullptr};
        return encode(*value);
    }

    template <class T>
    static Status decode(const Value& value, std::optional<T>& out)
    {
        // Null is handled first because the integer overload accepts only strings.
        if (value.is_null()) {
            out.reset();
            return {};
        }
        // The slot is filled before decoding, so after a failure `out` holds 0 and not none; go by
        // the status.
        return decode(value, out.emplace());
    }
};

} // namespace json
