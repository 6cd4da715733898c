#pragma once

#include "json/error.hpp"
#include "json/value.hpp"

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json {

// Hand-written decoders for types without a table: specialise with
//   static Status decode(const Value&, T& out);
template <class T>
struct Decoder;

// A type describes itself with `static constexpr auto json_schema()` (records and variant
// enums) or, for an `enum class`, with a free `constexpr auto json_schema(E)` found by ADL.
template <class T>
concept MemberSchema = requires { T::json_schema(); };
template <class T>
concept FreeSchema = requires(T t) { json_schema(t); };
template <class T>
concept CustomDecode = requires(const Value& v, T& out) {
    {
        T::json_decode(v, out)
    } -> std::same_as<Status>;
};

template <class T>
constexpr auto schema_of()
{
    if constexpr (MemberSchema<T>) {
        return T::json_schema();
    } else {
        return json_schema(T{});
    }
}

template <class T>
inline constexpr auto schema = schema_of<T>();

namespace detail {
// The elements a list makes room for before reading them: an array's own count up to a page's
// worth. Elements can be a few bytes each and records hundreds, so room for every element a
// reply claims would let a small reply of empty objects, all dropped, reserve many times its size.
inline constexpr std::size_t reserve_limit = 1024;

template <class Items>
void reserve_for(Items& items, std::size_t count)
{
    items.reserve(std::min(count, reserve_limit));
}
} // namespace detail

// Decodes into a value-initialised `out`; on failure `out` holds an unspecified partial value.
template <class T>
Status decode_into(const Value& value, T& out)
{
    if constexpr (MemberSchema<T> || FreeSchema<T>) {
        return schema<T>.decode(value, out);
    } else if constexpr (CustomDecode<T>) {
        return T::json_decode(value, out);
    } else {
        return Decoder<T>::decode(value, out);
    }
}

// Whether decoding `value` as T is worth trying: a record schema tells at a glance that an
// object lacking a required key would fail. Callers that drop failures unread ask this first.
template <class T>
bool worth_trying(const Value& value)
{
    if constexpr (MemberSchema<T>) {
        if constexpr (requires { schema<T>.has_required_keys(value); }) return schema<T>.has_required_keys(value);
    }
    return true;
}

template <class T>
std::expected<T, Error> decode(const Value& value)
{
    T out{};
    if (auto status = decode_into(value, out); !status) return std::unexpected(std::move(status.error()));
    return out;
}

// Uses the value's own decoder; a field that names no codec gets this one.
struct Auto {
    template <class T>
    static Status decode(const Value& value, T& out)
    {
        return decode_into(value, out);
    }
};

Status decode_bool(const Value& value, bool& out);
Status decode_unsigned(const Value& value, std::uint64_t max, std::string_view expected, std::uint64_t& out);
Status decode_signed(const Value& value, std::int64_t min, std::int64_t max, std::string_view expected,
                     std::int64_t& out);
Status decode_double(const Value& value, double& out);
Status decode_string(const Value& value, std::string& out);

namespace detail {
template <class T>
constexpr std::string_view integer_name()
{
    if constexpr (std::same_as<T, std::uint8_t>)
        return "u8";
    else if constexpr (std::same_as<T, std::uint16_t>)
        return "u16";
    else if constexpr (std::same_as<T, std::uint32_t>)
        return "u32";
    else if constexpr (std::same_as<T, std::uint64_t>)
        return "u64";
    else if constexpr (std::same_as<T, std::int8_t>)
        return "i8";
    else if constexpr (std::same_as<T, std::int16_t>)
        return "i16";
    else if constexpr (std::same_as<T, std::int32_t>)
        return "i32";
    else if constexpr (std::same_as<T, std::int64_t>)
        return "i64";
    else if constexpr (std::unsigned_integral<T>)
        return sizeof(T) == 8 ? "u64" : "u32";
    else
        return sizeof(T) == 8 ? "i64" : "i32";
}
} // namespace detail

template <>
struct Decoder<bool> {
    static Status decode(const Value& value, bool& out) { return decode_bool(value, out); }
};

template <class T>
    requires(std::unsigned_integral<T> && !std::same_as<T, bool>)
struct Decoder<T> {
    static Status decode(const Value& value, T& out)
    {
        std::uint64_t wide = 0;
        auto status = decode_unsigned(value, std::numeric_limits<T>::max(), detail::integer_name<T>(), wide);
        out = static_cast<T>(wide);
        return status;
    }
};

template <class T>
    requires std::signed_integral<T>
struct Decoder<T> {
    static Status decode(const Value& value, T& out)
    {
        std::int64_t wide = 0;
        auto status = decode_signed(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                                    detail::integer_name<T>(), wide);
        out = static_cast<T>(wide);
        return status;
    }
};

template <>
struct Decoder<double> {
    static Status decode(const Value& value, double& out) { return decode_double(value, out); }
};

template <>
struct Decoder<std::string> {
    static Status decode(const Value& value, std::string& out) { return decode_string(value, out); }
};

// `null` is none; anything else must decode as T.
template <class T>
struct Decoder<std::optional<T>> {
    static Status decode(const Value& value, std::optional<T>& out)
    {
        if (value.is_null()) {
            out.reset();
            return {};
        }
        return decode_into(value, out.emplace());
    }
};

// Strict list: one failing element fails the list.
template <class T>
struct Decoder<std::vector<T>> {
    static Status decode(const Value& value, std::vector<T>& out)
    {
        if (value.kind() != Kind::array) return std::unexpected(invalid_type(value, "a sequence"));
        out.clear();
        detail::reserve_for(out, value.size());
        std::size_t index = 0;
        for (Value item : value.items()) {
            if (auto status = decode_into(item, out.emplace_back()); !status) {
                return std::unexpected(at(std::move(status.error()), index));
            }
            ++index;
        }
        return {};
    }
};

} // namespace json
