/*
 * Reads values out of a decoded JSON tree without failing on an unexpected shape. The keyed
 * readers look the key up through member and then test the kind of the value found, falling back
 * to a default or to none. Callers that must tell a missing value from a zero or false one need
 * the optional-returning readers.
 */
#include "backend/lenient_json.hpp"

#include <json/document.hpp>

#include <limits>

namespace ambro::backend {

const json::Tree* member(const json::Tree& object, std::string_view key)
{
    const auto* members = std::get_if<json::Tree::Object>(&object.value);
    if (!members) return nullptr;
    // Searching from the back makes the last of several equal keys win. The returned pointer
    // refers into the tree and is valid only as long as that tree is alive and unchanged.
    for (auto it = members->rbegin(); it != members->rend(); ++it) {
        if (it->key == key) return &it->value;
    }
    return nullptr;
}

std::string text(const json::Tree& object, std::string_view key)
{
    const json::Tree* value = member(object, key);
    if (!value) return {};
    const auto* string = std::get_if<std::string>(&value->value);
    return string ? *string : std::string();
}

// An empty string counts as absent, so {"a": "", "b": "x"} read with keys a, b gives "x".
std::string first_text(const json::Tree& object, std::initializer_list<std::string_view> keys)
{
    for (std::string_view key : keys) {
        std::string value = text(object, key);
        if (!value.empty()) return value;
    }
    return {};
}

std::uint64_t integer_of(const json::Tree& value)
{
    if (const auto* signed_value = std::get_if<std::int64_t>(&value.value))
        return *signed_value < 0 ? 0 : static_cast<std::uint64_t>(*signed_value);
    if (const auto* unsigned_value = std::get_if<std::uint64_t>(&value.value)) return *unsigned_value;
    return 0;
}

std::int64_t signed_integer_of(const json::Tree& value)
{
    if (const auto* signed_value = std::get_if<std::int64_t>(&value.value)) return *signed_value;
    // Any value held as unsigned is taken to lie above the signed range and becomes the largest
    // int64.
    if (std::holds_alternative<std::uint64_t>(value.value)) return std::numeric_limits<std::int64_t>::max();
    return 0;
}

std::int64_t signed_integer(const json::Tree& object, std::string_view key)
{
    const json::Tree* value = member(object, key);
    return value ? signed_integer_of(*value) : 0;
}

bool is_number(const json::Tree& value)
{
    return std::holds_alternative<std::int64_t>(value.value) || std::holds_alternative<std::uint64_t>(value.value) ||
           std::holds_alternative<double>(value.value);
}

// Integers beyond 2^53 may be rounded. The fallback 0.0 looks like a real zero, so callers that
// care ask is_number first, as the segment parser does.
double number_of(const json::Tree& value)
{
    if (const auto* signed_value = std::get_if<std::int64_t>(&value.value)) return static_cast<double>(*signed_value);
    if (const auto* unsigned_value = std::get_if<std::uint64_t>(&value.value))
        return static_cast<double>(*unsigned_value);
    if (const auto* floating = std::get_if<double>(&value.value)) return *floating;
    return 0.0;
}

std::uint64_t integer(const json::Tree& object, std::string_view key)
{
    const json::Tree* value = member(object, key);
    return value ? integer_of(*value) : 0;
}

// Unlike integer(), this keeps a real 0 apart from a missing, negative or non-integer value, which
// all give none.
std::optional<std::uint64_t> non_negative_integer(const json::Tree& object, std::string_view key)
{
    const json::Tree* value = member(object, key);
    if (!value) return std::nullopt;
    if (const auto* unsigned_value = std::get_if<std::uint64_t>(&value->value)) return *unsigned_value;
    const auto* signed_value = std::get_if<std::int64_t>(&value->value);
    if (!signed_value || *signed_value < 0) return std::nullopt;
    return static_cast<std::uint64_t>(*signed_value);
}

double number(const json::Tree& object, std::string_view key)
{
    const json::Tree* value = member(object, key);
    return value ? number_of(*value) : 0.0;
}

std::optional<bool> boolean(const json::Tree& object, std::string_view key)
{
    const json::Tree* value = member(object, key);
    if (!value) return std::nullopt;
    const auto* flag = std::get_if<bool>(&value->value);
    if (!flag) return std::nullopt;
    return *flag;
}

std::expected<json::Tree, std::string> parse_json(std::string_view text)
{
    auto tree = json::decode_document<json::Tree>(text);
    // Only the parser's text is kept, so callers can wrap it in their own error type.
    if (!tree) return std::unexpected(tree.error().text());
    return std::move(*tree);
}

} // namespace ambro::backend
