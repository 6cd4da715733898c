#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kesto_net::http {

// The standard reason phrase of a status code; empty for codes without one (600, 299, ...).
std::string_view canonical_reason(std::uint16_t status);

// "503 Service Unavailable", or just "600" without a standard phrase: the same text over HTTP/1.1
// and HTTP/2, whatever phrase the server sent.
std::string status_text(std::uint16_t status);

} // namespace kesto_net::http
