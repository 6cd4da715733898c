#pragma once

#include "json/decode.hpp"
#include "json/error.hpp"

#include <string_view>

namespace skelda::response {

// A string left where the parser put it: valid only while the reply is decoded, for what a
// decoder reads and drops (or copies once) before it returns.
struct BorrowedString {
    static json::Status decode(const json::Value& value, std::string_view& out)
    {
        if (value.kind() != json::Kind::string) return std::unexpected(json::invalid_type(value, "a string"));
        out = value.string();
        return {};
    }
};

} // namespace skelda::response
