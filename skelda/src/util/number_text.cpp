#include "util/number_text.hpp"

#include <cctype>
#include <limits>

namespace skelda::util {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool push_digit(std::uint64_t& value, char c)
{
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (max - digit) / 10) return false;
    value = value * 10 + digit;
    return true;
}

} // namespace

std::optional<std::uint64_t> parse_digits(std::string_view text)
{
    std::uint64_t value = 0;
    bool any = false;
    for (char c : text) {
        if (!is_digit(c)) continue;
        if (!push_digit(value, c)) return std::nullopt;
        any = true;
    }
    if (!any) return std::nullopt;
    return value;
}

std::optional<std::uint64_t> parse_large_number(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && !is_digit(text[pos])) ++pos;
    if (pos == text.size()) return std::nullopt;

    std::uint64_t whole = 0;
    std::uint64_t fraction = 0;
    std::uint64_t fraction_scale = 1;
    bool in_fraction = false;
    for (; pos < text.size(); ++pos) {
        char c = text[pos];
        if (is_digit(c)) {
            if (in_fraction) {
                if (fraction_scale < 1'000'000'000) {
                    fraction = fraction * 10 + static_cast<std::uint64_t>(c - '0');
                    fraction_scale *= 10;
                }
            } else if (!push_digit(whole, c)) {
                return std::nullopt;
            }
        } else if (c == ',') {
            continue;
        } else if (c == '.' && !in_fraction && pos + 1 < text.size() && is_digit(text[pos + 1])) {
            in_fraction = true;
        } else {
            break;
        }
    }
    while (pos < text.size() && text[pos] == ' ') ++pos;
    std::uint64_t multiplier = 1;
    if (pos < text.size()) {
        switch (text[pos]) {
        case 'K':
        case 'k': multiplier = 1'000; break;
        case 'M':
        case 'm': multiplier = 1'000'000; break;
        case 'B':
        case 'b': multiplier = 1'000'000'000; break;
        default: break;
        }
        // A word such as "views" or "likes" is no suffix.
        if (multiplier != 1 && pos + 1 < text.size() && std::isalpha(static_cast<unsigned char>(text[pos + 1]))) {
            multiplier = 1;
        }
    }
    if (whole > std::numeric_limits<std::uint64_t>::max() / multiplier) return std::nullopt;
    return whole * multiplier + fraction * multiplier / fraction_scale;
}

std::optional<std::uint32_t> parse_duration(std::string_view text)
{
    std::uint64_t total = 0;
    std::uint64_t part = 0;
    std::size_t parts = 0;
    bool digits = false;
    for (char c : text) {
        if (is_digit(c)) {
            part = part * 10 + static_cast<std::uint64_t>(c - '0');
            if (part > 1'000'000) return std::nullopt;
            digits = true;
        } else if (c == ':' && digits) {
            total = total * 60 + part;
            part = 0;
            digits = false;
            ++parts;
        } else {
            return std::nullopt;
        }
    }
    if (!digits || parts > 2) return std::nullopt;
    total = total * 60 + part;
    if (total > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(total);
}

} // namespace skelda::util
