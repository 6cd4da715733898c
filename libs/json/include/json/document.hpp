#pragma once

#include "json/decode.hpp"
#include "json/document_text.hpp"

#include <cstddef>
#include <expected>
#include <string_view>

namespace json {

// Nesting levels of arrays and objects a document may hold; opening one more fails.
inline constexpr std::size_t max_depth = 127;

using DocumentVisitor = Status (*)(const Value& root, void* context);

// Service replies are read leniently: bad UTF-8 becomes U+FFFD. The program's own payloads are
// strict: bad UTF-8 there is an error ("invalid unicode code point") at the first bad byte.
enum class Utf8 { repair, strict };

// Parses the body (bad UTF-8 replaced by U+FFFD, at most `max_depth` levels, only whitespace
// after the value) and hands the root to the visitor. Reader errors carry their position.
// An integer beyond the 64-bit ranges reads as a float, as serde_json reads it: a huge number
// in a skipped value costs nothing, and an integer field holding one fails with the
// invalid-type error ("floating point `1e+20`"). Thread-safe: each thread parses with its own
// parser.
Status visit_document(DocumentText body, DocumentVisitor visitor, void* context, Utf8 utf8 = Utf8::repair);

// The whole body as one T, or one error. Nothing of the result refers into the body.
template <class T>
std::expected<T, Error> decode_document(DocumentText body, Utf8 utf8 = Utf8::repair)
{
    T out{};
    auto status = visit_document(
        body, [](const Value& root, void* context) { return decode_into(root, *static_cast<T*>(context)); }, &out,
        utf8);
    if (!status) return std::unexpected(std::move(status.error()));
    return out;
}

} // namespace json
