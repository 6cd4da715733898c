/*
 * Lower-cases, strips accents and trims by Unicode rules, with GLib supplying the character data.
 * The conversions first repair the text and then go through it in NUL-separated pieces, while the
 * trimming functions walk code points and return views into the caller's text.
 */
#include "base/unicode.hpp"

#include "base/utf8.hpp"

#include <glib.h>

#include <memory>

namespace base::unicode {

namespace {

// GLib answers C strings, so each NUL-separated piece goes through `convert` on its own and the NULs
// between them are kept.
template <class Convert>
std::string by_pieces(std::string_view text, Convert convert)
{
    // GLib's conversions expect valid UTF-8, so broken input is repaired before it reaches them.
    std::string valid = utf8::is_valid(text) ? std::string(text) : utf8::to_lossy(text);
    std::string out;
    out.reserve(valid.size());
    std::size_t start = 0;
    while (true) {
        std::size_t end = valid.find('\0', start);
        std::string_view piece =
            std::string_view(valid).substr(start, end == std::string::npos ? std::string::npos : end - start);
        // GLib allocates the result, and the unique_ptr hands it to g_free on each pass. A null
        // result adds nothing, but the NUL separator is still kept.
        std::unique_ptr<gchar, decltype(&g_free)> converted(convert(piece), &g_free);
        if (converted) out += converted.get();
        if (end == std::string::npos) break;
        out.push_back('\0');
        start = end + 1;
    }
    return out;
}

} // namespace

std::string to_lower(std::string_view text)
{
    return by_pieces(
        text, [](std::string_view piece) { return g_utf8_strdown(piece.data(), static_cast<gssize>(piece.size())); });
}

std::string fold_accents(std::string_view text)
{
    std::string decomposed = by_pieces(text, [](std::string_view piece) {
        return g_utf8_normalize(piece.data(), static_cast<gssize>(piece.size()), G_NORMALIZE_NFKD);
    });
    // Only the combining accents go: the vowel signs of other scripts are marks too, but letters.
    auto accent = [](char32_t c) {
        return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
               (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
    };
    std::string bare;
    bare.reserve(decomposed.size());
    std::size_t pos = 0;
    while (pos < decomposed.size()) {
        std::size_t at = pos;
        // decode_at has moved pos past the code point, so at to pos spans its bytes, which are
        // copied as they stand.
        if (!accent(utf8::decode_at(decomposed, pos))) bare.append(decomposed, at, pos - at);
    }
    // Composed again, so that a syllable never matches the start of another (Hangul).
    return by_pieces(bare, [](std::string_view piece) {
        return g_utf8_normalize(piece.data(), static_cast<gssize>(piece.size()), G_NORMALIZE_NFC);
    });
}

bool is_space(char32_t code_point) { return g_unichar_isspace(static_cast<gunichar>(code_point)) != 0; }

std::string_view trim(std::string_view text)
{
    std::size_t pos = 0;
    // text.size() stands for "nothing found yet", since no code point can start there.
    std::size_t begin = text.size();
    std::size_t end = 0;
    while (pos < text.size()) {
        std::size_t at = pos;
        char32_t cp = utf8::decode_at(text, pos);
        if (is_space(cp)) continue;
        if (begin == text.size()) begin = at;
        // Moves on with each non-space, so inner spaces stay: " a b " ends with begin 1 and end 4,
        // giving "a b". Text of spaces alone leaves end at 0 and gives an empty view.
        end = pos;
    }
    return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

std::string_view trim_start(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t at = pos;
        if (!is_space(utf8::decode_at(text, pos))) return text.substr(at);
    }
    return {};
}

} // namespace base::unicode
