#pragma once

#include "json/decode.hpp"
#include "json/tree.hpp"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace json {

// Hand-written encoders for types without a table: specialise with static Tree encode(const T&).
template <class T>
struct Encoder;

template <class T>
concept CustomEncode = requires(const T& value) {
    {
        T::json_encode(value)
    } -> std::same_as<Tree>;
};

// The value as a tree, by the same tables that decode it: record fields in declaration order
// under their serialised names, enums in the form they are read in.
template <class T>
Tree encode(const T& value)
{
    if constexpr (MemberSchema<T> || FreeSchema<T>) {
        return schema<T>.encode(value);
    } else if constexpr (CustomEncode<T>) {
        return T::json_encode(value);
    } else {
        return Encoder<T>::encode(value);
    }
}

template <>
struct Encoder<bool> {
    static Tree encode(bool value) { return Tree{value}; }
};

template <class T>
    requires(std::unsigned_integral<T> && !std::same_as<T, bool>)
struct Encoder<T> {
    static Tree encode(T value) { return Tree{static_cast<std::uint64_t>(value)}; }
};

template <class T>
    requires std::signed_integral<T>
struct Encoder<T> {
    static Tree encode(T value) { return Tree{static_cast<std::int64_t>(value)}; }
};

template <>
struct Encoder<double> {
    static Tree encode(double value) { return Tree{value}; }
};

template <>
struct Encoder<std::string> {
    static Tree encode(const std::string& value) { return Tree{value}; }
};

template <>
struct Encoder<Tree> {
    static Tree encode(const Tree& value) { return value; }
};

template <class T>
struct Encoder<std::optional<T>> {
    static Tree encode(const std::optional<T>& value)
    {
        if (!value) return Tree{nullptr};
        return json::encode(*value);
    }
};

template <class T>
struct Encoder<std::vector<T>> {
    static Tree encode(const std::vector<T>& values)
    {
        Tree::Array items;
        items.reserve(values.size());
        for (const T& value : values) items.push_back(json::encode(value));
        return Tree{std::move(items)};
    }
};

// A field codec may bring its own `encode`; the default codec uses the member's encoder.
template <class Codec, class M>
Tree encode_with(const M& value)
{
    if constexpr (requires { Codec::encode(value); }) {
        return Codec::encode(value);
    } else {
        return json::encode(value);
    }
}

} // namespace json
