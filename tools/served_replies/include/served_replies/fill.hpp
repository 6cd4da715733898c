#pragma once

// Filling reply templates: `$name` marks a value, so that the templates stay plain JSON.

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace served_replies {

using Values = std::initializer_list<std::pair<std::string_view, std::string_view>>;

// `text` with every `$name` replaced by its value; a name without a value is a fault of the
// template and throws.
inline std::string fill(std::string_view text, Values values)
{
    std::string out;
    out.reserve(text.size() + 256);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t mark = text.find('$', at);
        if (mark == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, mark - at));
        std::size_t end = mark + 1;
        while (end < text.size() &&
               ((text[end] >= 'a' && text[end] <= 'z') || text[end] == '_' || (text[end] >= '0' && text[end] <= '9'))) {
            ++end;
        }
        std::string_view name = text.substr(mark + 1, end - mark - 1);
        bool found = false;
        for (const auto& [key, value] : values) {
            if (key == name) {
                out.append(value);
                found = true;
                break;
            }
        }
        if (!found) throw std::logic_error("template value missing: " + std::string(name));
        at = end;
    }
    return out;
}

// A made-up token of `length` characters (base64, or its URL-safe form), the same for a seed:
// tracking params, continuation tokens and serialized entities have this look and length.
inline std::string token(std::uint64_t seed, std::size_t length, bool url_safe = false)
{
    static constexpr std::string_view plain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    static constexpr std::string_view safe = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string_view alphabet = url_safe ? safe : plain;
    std::string out(length, 'A');
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL;
    for (char& c : out) {
        state += 0x9E3779B97F4A7C15ULL;
        std::uint64_t mixed = state;
        mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ULL;
        mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBULL;
        c = alphabet[(mixed ^ (mixed >> 31)) & 63];
    }
    return out;
}

// A clickTrackingParams value of a nested command, as the service sends it (about 40 characters).
inline std::string tracking(std::uint64_t seed) { return "C" + token(seed, 39); }

// The trackingParams of an item, which carry the query and position too (about 100 characters).
inline std::string item_tracking(std::uint64_t seed) { return "C" + token(seed, 97) + "=="; }

} // namespace served_replies
