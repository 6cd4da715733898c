#pragma once

#include <cstdint>

namespace kesto_ui {

enum class FontFamily : std::uint8_t { Sans, Mono, Icons };
enum class FontWeight : std::uint8_t { Regular, Medium, SemiBold, Bold };
enum class TextAlign : std::uint8_t { Start, Center, End };

struct TextStyle {
    double size = 14;
    // Multiple of the size; 0 keeps the font's natural line height.
    double line_height = 0;
    FontFamily family = FontFamily::Sans;
    FontWeight weight = FontWeight::Regular;
    TextAlign align = TextAlign::Start;
    // Breaks inside a word that does not fit the line (between characters, never inside one), so
    // a long word such as a link wraps instead of running past its box; its min-content width
    // is then a character or two. Off, lines break only between words.
    bool break_words = false;

    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

} // namespace kesto_ui
