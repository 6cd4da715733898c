#pragma once

#include <string>
#include <string_view>

namespace kesto_net::http {

struct Header {
    std::string name;
    std::string value;

    bool operator==(const Header&) const = default;
};

// A name is an HTTP token; a value holds no CR, LF or NUL (the bytes that would split a request).
bool valid_header_name(std::string_view name);
bool valid_header_value(std::string_view value);

bool header_name_equals(std::string_view a, std::string_view b);

} // namespace kesto_net::http
