/*
 * Builds the texts of decoding errors and describes the values they complain about. The overloads
 * that take a `Value` turn it into words with `describe` and pass those to the text overloads,
 * which end in `custom_error`. While `errors_quiet()` holds, the specific builders return an empty
 * `Error` before any formatting, so a caller then learns that decoding failed but not why.
 * `custom_error` itself ignores that switch.
 */
#include "json/error.hpp"

#include "json/value.hpp"

#include <fmt/format.h>

namespace json {

std::string Error::text() const
{
    // An error without a position gives its bare message; `custom_error` leaves the position
    // empty.
    if (!position) return message;
    return fmt::format("{} at line {} column {}", message, position->line, position->column);
}

namespace {

std::string float_text(double number)
{
    std::string text = fmt::format("{}", number);
    // fmt writes 2.0 as "2", which would read as an integer, so it becomes "2.0". Texts such as
    // "1.5" and "1e+20" stay as they are, and the `n` in the set keeps "inf" and "nan" from
    // gaining a fraction.
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

// Quotes like a debug rendering, so that the text cannot be mistaken for the message around it.
std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        // Without the cast, bytes of a multi-byte UTF-8 character could be negative and pass the
        // test for control characters below.
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += fmt::format("\\u{{{:x}}}", byte);
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

} // namespace

std::string describe(const Value& value)
{
    switch (value.kind()) {
    case Kind::null: return "null";
    case Kind::boolean: return value.boolean() ? "boolean `true`" : "boolean `false`";
    case Kind::integer:
        // The sign picks the accessor: negative numbers need the signed one, and the unsigned one
        // covers the rest up to the top of the 64-bit range.
        if (value.is_negative()) return fmt::format("integer `{}`", value.int64());
        return fmt::format("integer `{}`", value.uint64());
    case Kind::floating: return fmt::format("floating point `{}`", float_text(value.number()));
    case Kind::string: return "string " + quoted(value.string());
    case Kind::array: return "sequence";
    case Kind::object: return "map";
    }
    return "value";
}

std::string count_text(std::string_view prefix, std::string_view name, std::size_t count)
{
    // Nothing is put between prefix and name, so a prefix brings its own space. Only a count of 1
    // takes the singular; 0 gives "0 elements".
    return fmt::format("{}{} with {} element{}", prefix, name, count, count == 1 ? "" : "s");
}

Error custom_error(std::string message) { return Error{std::move(message), {}, {}}; }

Error invalid_type(const Value& found, std::string_view expected)
{
    // Tested here as well as in the overload below, so that `describe` does not build a text
    // nobody will read.
    if (errors_quiet()) return Error{};
    return invalid_type(describe(found), expected);
}

Error invalid_type(std::string_view found, std::string_view expected)
{
    if (errors_quiet()) return Error{};
    return custom_error(fmt::format("invalid type: {}, expected {}", found, expected));
}

Error invalid_value(const Value& found, std::string_view expected)
{
    if (errors_quiet()) return Error{};
    return invalid_value(describe(found), expected);
}

Error invalid_value(std::string_view found, std::string_view expected)
{
    if (errors_quiet()) return Error{};
    return custom_error(fmt::format("invalid value: {}, expected {}", found, expected));
}

Error invalid_length(std::size_t length, std::string_view expected)
{
    if (errors_quiet()) return Error{};
    return custom_error(fmt::format("invalid length {}, expected {}", length, expected));
}

Error missing_field(std::string_view name)
{
    if (errors_quiet()) return Error{};
    return custom_error(fmt::format("missing field `{}`", name));
}

Error duplicate_field(std::string_view name)
{
    if (errors_quiet()) return Error{};
    // `locate_error` recognises this message by its opening words and takes the name from between
    // the backquotes, so a change of wording must be made there too.
    return custom_error(fmt::format("duplicate field `{}`", name));
}

// `locate_error` also depends on the words "unknown variant" at the start. The list reads "`a`"
// for one name, "`a` or `b`" for two, and "one of `a`, `b`, `c`" from three on.
Error unknown_variant(std::string_view name, std::span<const std::string_view> expected)
{
    if (errors_quiet()) return Error{};
    if (expected.empty()) return custom_error(fmt::format("unknown variant `{}`, there are no variants", name));
    std::string list;
    if (expected.size() == 1) {
        list = fmt::format("`{}`", expected[0]);
    } else if (expected.size() == 2) {
        list = fmt::format("`{}` or `{}`", expected[0], expected[1]);
    } else {
        list = "one of ";
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (i > 0) list += ", ";
            list += fmt::format("`{}`", expected[i]);
        }
    }
    return custom_error(fmt::format("unknown variant `{}`, expected {}", name, list));
}

} // namespace json
