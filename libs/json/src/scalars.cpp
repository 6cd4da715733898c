/*
 * Decodes JSON scalars into C++ values, checking the kind first and the range second. A wrong kind
 * gives an invalid type error and a number out of range an invalid value error, both naming what
 * was expected. `out` is written only on success, so after a failure it keeps its old content.
 */
#include "json/decode.hpp"

namespace json {

Status decode_bool(const Value& value, bool& out)
{
    if (value.kind() != Kind::boolean) return std::unexpected(invalid_type(value, "a boolean"));
    out = value.boolean();
    return {};
}

Status decode_unsigned(const Value& value, std::uint64_t max, std::string_view expected, std::uint64_t& out)
{
    if (value.kind() != Kind::integer) return std::unexpected(invalid_type(value, expected));
    // The sign is tested first, so `uint64()` is read only for numbers that are not negative.
    if (value.is_negative() || value.uint64() > max) return std::unexpected(invalid_value(value, expected));
    out = value.uint64();
    return {};
}

Status decode_signed(const Value& value, std::int64_t min, std::int64_t max, std::string_view expected,
                     std::int64_t& out)
{
    if (value.kind() != Kind::integer) return std::unexpected(invalid_type(value, expected));
    // A number above the signed 64-bit maximum has no `int64()` form, so it is refused before the
    // bounds are compared.
    if (value.is_unsigned_only() || value.int64() < min || value.int64() > max) {
        return std::unexpected(invalid_value(value, expected));
    }
    out = value.int64();
    return {};
}

Status decode_double(const Value& value, double& out)
{
    // Integers are accepted as well, so 3 decodes like 3.0; `number()` is read for both kinds.
    if (value.kind() != Kind::integer && value.kind() != Kind::floating) {
        return std::unexpected(invalid_type(value, "f64"));
    }
    out = value.number();
    return {};
}

Status decode_string(const Value& value, std::string& out)
{
    if (value.kind() != Kind::string) return std::unexpected(invalid_type(value, "a string"));
    std::string_view text = value.string();
    // A field is decoded into an empty string as a rule, and building the string afresh costs
    // less than the general replace.
    if (out.empty()) {
        out = std::string(text);
    } else {
        out.assign(text);
    }
    return {};
}

} // namespace json
