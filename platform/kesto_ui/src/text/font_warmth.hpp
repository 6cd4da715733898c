#pragma once

#include "kesto_ui/paint/text_style.hpp"

#include <pango/pango.h>

#include <compare>
#include <cstddef>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kesto_ui::text_render {

// A font's first use costs a millisecond or more (matching, loading, shaping) and each glyph's
// first drawing some microseconds more: a frame that first shows a style, such as a scroll step,
// pays for it. Styles noted here wait to be made ready ahead, one at a time, while nothing else is
// to be done. Sizes are scaled sizes.
class FontWarmth {
public:
    struct Noted {
        TextStyle style;
        // What to lay out and draw: the common characters of text, or the very text a widget announced.
        std::string sample;
    };

    // A style laid out: its font and the common characters are readied. The icon font has no common
    // characters; its glyphs are announced by their widgets.
    void note_style(const TextStyle& style);
    // A short text a widget will draw without measuring it first (an icon's glyph, initials): it is
    // laid out ahead, so its first draw only finds it.
    void note_text(std::string_view text, const TextStyle& style);
    bool pending() const { return !waiting_.empty(); }
    std::optional<Noted> take();

private:
    void note(const TextStyle& style, std::string_view sample, bool exact);

    struct Key {
        FontFamily family;
        FontWeight weight;
        double size;
        std::string sample;

        auto operator<=>(const Key&) const = default;
    };

    std::set<Key> seen_;
    std::deque<Noted> waiting_;
};

class GlyphRun;

// Draws `layout` into a scratch surface at `pixel_scale`, as a frame would: the glyphs it shows are
// rendered and cached for every later frame.
void draw_off_screen(PangoLayout* layout, double pixel_scale);
void draw_off_screen(const GlyphRun& run, double pixel_scale);

} // namespace kesto_ui::text_render
