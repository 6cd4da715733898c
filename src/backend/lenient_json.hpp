#pragma once

#include <json/tree.hpp>

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace ambro::backend {

// The lenient reading of outside JSON: a key of the wrong kind reads as empty, zero or false,
// so a changed reply never fails a call.

// The member's value (the last one when the key repeats); none outside an object.
const json::Tree* member(const json::Tree& object, std::string_view key);
// The text when it is a JSON string, else empty.
std::string text(const json::Tree& object, std::string_view key);
// The first of the keys whose text is non-empty, else empty.
std::string first_text(const json::Tree& object, std::initializer_list<std::string_view> keys);
// A non-negative JSON integer, else 0.
std::uint64_t integer(const json::Tree& object, std::string_view key);
// The value when it is a non-negative JSON integer.
std::optional<std::uint64_t> non_negative_integer(const json::Tree& object, std::string_view key);
// Any JSON number as a double, else 0.
double number(const json::Tree& object, std::string_view key);
// The value when it is a JSON boolean.
std::optional<bool> boolean(const json::Tree& object, std::string_view key);

std::uint64_t integer_of(const json::Tree& value);
// A JSON integer as i64 (saturating above its range), else 0.
std::int64_t signed_integer_of(const json::Tree& value);
std::int64_t signed_integer(const json::Tree& object, std::string_view key);
bool is_number(const json::Tree& value);
double number_of(const json::Tree& value);

// One JSON text; the error is the parser's message.
std::expected<json::Tree, std::string> parse_json(std::string_view text);

} // namespace ambro::backend
