#pragma once

#include "kesto_net/http/header.hpp"

#include <base/bytes.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesto_net::http {

struct Response {
    std::uint16_t status = 0;
    std::string reason;          // as the server sent it; empty over HTTP/2
    std::vector<Header> headers; // in arrival order, duplicates (several Set-Cookie) kept
    base::Bytes body;

    bool is_success() const { return status >= 200 && status <= 299; }

    // The body as UTF-8, invalid sequences replaced by U+FFFD, with room in its buffer for
    // `spare_capacity` more bytes (a parser that reads past the end).
    std::string text(std::size_t spare_capacity = 0) const;

    // The first value of the header `name` (any case).
    std::optional<std::string_view> header(std::string_view name) const;
    std::vector<std::string_view> header_values(std::string_view name) const;
};

} // namespace kesto_net::http
