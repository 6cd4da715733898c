/*
 * Encodes text and key/value pairs as an HTML form does, byte by byte, so a UTF-8 character
 * outside ASCII becomes several escapes.
 */
#include "kesto_net/http/form.hpp"

namespace kesto_net::http {

std::string form_encode(std::string_view text)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Unsigned, so bytes above 0x7F shift down to a digit index of 0 to 15 rather than a
        // negative one.
        auto byte = static_cast<unsigned char>(c);
        bool plain = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                     byte == '*' || byte == '-' || byte == '.' || byte == '_';
        if (plain) {
            out.push_back(c);
        } else if (byte == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            // High half first: '&' is 0x26 and becomes "%26".
            out.push_back(digits[byte >> 4]);
            out.push_back(digits[byte & 0x0F]);
        }
    }
    return out;
}

std::string form_encode_pairs(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string out;
    for (const auto& [key, value] : pairs) {
        // A pair adds at least '=', so text here means another pair came before.
        if (!out.empty()) out.push_back('&');
        out += form_encode(key);
        out.push_back('=');
        out += form_encode(value);
    }
    return out;
}

} // namespace kesto_net::http
