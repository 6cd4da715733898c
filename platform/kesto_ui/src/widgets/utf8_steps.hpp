/*
 * Offsets are in bytes and both steps stop at the ends of the text. In "aé" (bytes 61 C3 A9),
 * stepping back from 3 skips A9 and lands on 1.
 */
#pragma once

#include <cstddef>
#include <string_view>

// Steps over UTF-8 text by code point, for editing in place.
namespace kesto_ui::widget::text_input {

inline bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

inline std::size_t previous_boundary(std::string_view text, std::size_t at)
{
    if (at == 0) return 0;
    --at;
    while (at > 0 && is_continuation(text[at])) --at;
    return at;
}

inline std::size_t next_boundary(std::string_view text, std::size_t at)
{
    if (at >= text.size()) return text.size();
    ++at;
    while (at < text.size() && is_continuation(text[at])) ++at;
    return at;
}

inline std::size_t char_count(std::string_view text, std::size_t end)
{
    std::size_t n = 0;
    // Counts the bytes that start a code point, so "aé" up to byte 3 gives 2.
    for (std::size_t i = 0; i < end && i < text.size(); ++i) n += !is_continuation(text[i]);
    return n;
}

} // namespace kesto_ui::widget::text_input
