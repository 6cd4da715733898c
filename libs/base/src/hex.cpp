/*
 * Writes each byte as two lower-case digits, high half first, and reads such pairs back, giving up
 * at the first bad one without returning partial bytes.
 */
#include "base/hex.hpp"

#include "base/ascii.hpp"

namespace base {

std::string to_hex(ByteView bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0x0F]);
    }
    return out;
}

std::expected<Bytes, std::string> from_hex(std::string_view text)
{
    if (text.size() % 2 != 0) return std::unexpected("odd number of hex digits");
    Bytes out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int high = ascii::hex_digit_value(text[i]);
        int low = ascii::hex_digit_value(text[i + 1]);
        if (high < 0 || low < 0) return std::unexpected("invalid hex digit");
        // "1F" gives high 1 and low 15, so 1 << 4 | 15 = 31. The even length checked above keeps
        // text[i + 1] in range.
        out.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return out;
}

} // namespace base
