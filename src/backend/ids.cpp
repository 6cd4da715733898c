/*
 * Checks and encodes text that ends up in URLs, working on bytes and without parsing the URL.
 * Characters are cast to unsigned char before the cctype calls, which are undefined for negative
 * values.
 */
#include "backend/ids.hpp"

#include <algorithm>
#include <cctype>

namespace ambro::backend {
namespace {

bool unreserved(unsigned char byte)
{
    return std::isalnum(byte) != 0 || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

} // namespace

bool valid_video_id(std::string_view id)
{
    // all_of is true for an empty range, so the empty id needs its own refusal.
    if (id.empty()) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        // The ASCII bound comes first because isalnum follows the C locale and may accept high
        // bytes.
        return (byte < 0x80 && std::isalnum(byte) != 0) || byte == '_' || byte == '-';
    });
}

// Works byte by byte, so a UTF-8 character becomes several escapes: "a/é" gives "a%2F%C3%A9".
std::string percent_encode_segment(std::string_view text)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80 && unreserved(byte)) {
            out.push_back(c);
            continue;
        }
        out.push_back('%');
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0x0F]);
    }
    return out;
}

bool on_web_origin(std::string_view url, std::string_view web_origin)
{
    if (!starts_with_ignoring_case(url, web_origin)) return false;
    if (url.size() == web_origin.size()) return true;
    char next = url[web_origin.size()];
    // "https://host.evil" and "https://host@evil" must not pass as "https://host".
    return next == '/' || next == '?' || next == '#';
}

bool is_http_url(std::string_view url)
{
    return starts_with_ignoring_case(url, "http://") || starts_with_ignoring_case(url, "https://");
}

} // namespace ambro::backend
