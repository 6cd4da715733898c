#pragma once

#include "json/error.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json::detail {

struct SyntaxFault {
    std::string message;
    std::size_t offset = 0;
};

struct SyntaxReport {
    std::optional<SyntaxFault> fault;
    // End offsets of integer tokens outside the 64-bit ranges.
    std::vector<std::size_t> wide_integers;
};

// A strict JSON pass over the whole text that knows where things are: it finds the first
// fault with its offset and the integers too wide for the tree. Run only when the fast
// parser refuses a document, so it favours clarity over speed.
SyntaxReport check_syntax(std::string_view text, std::size_t max_depth);

Position position_at(std::string_view text, std::size_t offset);

} // namespace json::detail
