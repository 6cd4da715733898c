#include "widgets/placeholder_art.hpp"

#include <base/fnv.hpp>
#include <base/unicode.hpp>
#include <base/utf8.hpp>

#include <kesto_ui/text/format.hpp>

#include <algorithm>
#include <cmath>

namespace ambro::widgets::placeholder_art {

std::pair<kesto_ui::Color, kesto_ui::Color> avatar_colors(std::string_view text)
{
    double hue = static_cast<double>(base::fnv1a_32(text) % 360u);
    // The second hue lies 36 degrees further round the circle: 340 becomes 376 and wraps to 16.
    return {hsl_to_rgba(hue, 0.55, 0.42), hsl_to_rgba(std::fmod(hue + 36.0, 360.0), 0.50, 0.28)};
}

kesto_ui::Color hsl_to_rgba(double hue, double saturation, double lightness)
{
    return kesto_ui::color::hsl(hue, saturation, lightness);
}

std::string initials(std::string_view name)
{
    // Malformed bytes are replaced first, so the loop decodes valid UTF-8.
    std::string text = base::utf8::to_lossy(name);
    std::string out;
    int words = 0;
    bool in_word = false;
    std::size_t at = 0;
    while (at < text.size() && words < 2) {
        std::size_t start = at;
        // Decoding moves `at` past the character, while `start` keeps its first byte so that a
        // multi-byte character is copied whole.
        char32_t c = base::utf8::decode_at(text, at);
        if (base::unicode::is_space(c)) {
            in_word = false;
            continue;
        }
        // Only a word's first character counts: "ada de lovelace" gives "AD", as the loop ends
        // after two words.
        if (in_word) continue;
        in_word = true;
        ++words;
        if (c >= U'a' && c <= U'z')
            out.push_back(static_cast<char>(c - U'a' + U'A'));
        else
            out.append(text, start, at - start);
    }
    return out.empty() ? std::string("?") : out;
}

std::string timecode_from_seconds(double seconds)
{
    // Written as a negation because every comparison with not-a-number is false.
    if (!(seconds > 0)) seconds = 0;
    // Past what any video lasts; keeps the cast defined for huge values.
    seconds = std::min(seconds, 1e15);
    return kesto_ui::format::timecode(static_cast<std::uint64_t>(seconds));
}

} // namespace ambro::widgets::placeholder_art
