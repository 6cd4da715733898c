#pragma once

#include "json/value.hpp"

#include <simdjson.h>

#include <cstddef>

namespace json {

// Makes the public view of a document the reader has parsed.
struct ValueAccess {
    static detail::Tape tape_of(const simdjson::dom::document& document)
    {
        return detail::Tape{document.tape.get(), document.string_buf.get()};
    }

    // The document's root sits after the reader's own root word.
    static Value root(const detail::Tape& tape) { return Value(&tape, 1); }
};

} // namespace json
