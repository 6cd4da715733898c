#include "base/unicode.hpp"

#include "base/utf8.hpp"

#include <glib.h>

#include <memory>

namespace base::unicode {

std::string to_lower(std::string_view text)
{
    std::string valid = utf8::is_valid(text) ? std::string(text) : utf8::to_lossy(text);
    // GLib answers a C string, so lower each NUL-separated piece and keep the NULs between them.
    std::string out;
    out.reserve(valid.size());
    std::size_t start = 0;
    while (true) {
        std::size_t end = valid.find('\0', start);
        std::string_view piece = std::string_view(valid).substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::unique_ptr<gchar, decltype(&g_free)> lowered(
            g_utf8_strdown(piece.data(), static_cast<gssize>(piece.size())), &g_free);
        if (lowered) out += lowered.get();
        if (end == std::string::npos) break;
        out.push_back('\0');
        start = end + 1;
    }
    return out;
}

bool is_space(char32_t code_point)
{
    return g_unichar_isspace(static_cast<gunichar>(code_point)) != 0;
}

std::string_view trim(std::string_view text)
{
    std::size_t pos = 0;
    std::size_t begin = text.size();
    std::size_t end = 0;
    while (pos < text.size()) {
        std::size_t at = pos;
        char32_t cp = utf8::decode_at(text, pos);
        if (is_space(cp)) continue;
        if (begin == text.size()) begin = at;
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
