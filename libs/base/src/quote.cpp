/*
 * Builds the quoted form byte by byte; bytes from 0x80 up are copied unchanged, so UTF-8 text
 * stays readable.
 */
#include "base/quote.hpp"

namespace base {

std::string quoted(std::string_view text)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7f) {
                out += "\\u{";
                if (byte >= 0x10) out += digits[byte >> 4];
                out += digits[byte & 0x0f];
                out += '}';
            } else {
                out += c;
            }
        }
        }
    }
    out += '"';
    return out;
}

} // namespace base
