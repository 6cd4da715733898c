/*
 * Checks header names and values before they are sent, and compares names without regard to case.
 */
#include "kesto_net/http/header.hpp"

#include "base/ascii.hpp"

#include <algorithm>

namespace kesto_net::http {
namespace {

bool is_token_char(unsigned char c)
{
    if (c >= '0' && c <= '9') return true;
    // Setting bit 0x20 folds upper case to lower: 'A' (0x41) becomes 'a' (0x61).
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

bool valid_header_name(std::string_view name)
{
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](char c) { return is_token_char(static_cast<unsigned char>(c)); });
}

bool valid_header_value(std::string_view value)
{
    // The length of 3 keeps the NUL in the searched set.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool header_name_equals(std::string_view a, std::string_view b) { return base::ascii::equals_ignoring_case(a, b); }

} // namespace kesto_net::http
