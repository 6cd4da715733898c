/*
 * Shortens URLs for probe output while keeping UTF-8 characters whole.
 */
#include "probes/short_url.hpp"

namespace ambro::probes {
namespace {

constexpr std::size_t max_url_bytes = 72;

bool is_continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

} // namespace

std::string short_url(std::string_view url)
{
    if (url.empty()) return "<none>";
    std::string_view part = url.substr(0, url.find('?'));
    if (part.size() <= max_url_bytes) return std::string(part);
    // Index 72 is the first byte a cut would drop; a continuation byte there means its character
    // began earlier.
    if (is_continuation_byte(part[max_url_bytes])) return std::string(part) + "…";
    return std::string(part.substr(0, max_url_bytes)) + "…";
}

} // namespace ambro::probes
