#pragma once

#include "kesto_ui/paint/geometry.hpp"

#include <cairo.h>
#include <pango/pango.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kesto_ui::text_render {

// What ink and logical extents in whole pixels cover together.
Rect covering(const PangoRectangle& ink, const PangoRectangle& logical);

// A line of text in one font, itemised and shaped as a layout would do it, without the layout
// around it. A layout asks each of its fonts for line metrics, which Pango measures by laying out a
// sample sentence in a context of its own: about a millisecond for every new font and size, and
// for the icon font, which has no letters, a wait for every installed font to be sorted as the
// sentence's fallbacks. One line in one font needs neither.
class GlyphRun {
public:
    // None when the text needs more than one font (another script, a fallback, mixed directions)
    // or a glyph its font lacks: such text takes a layout. `text` must be valid UTF-8 without NUL,
    // a single line.
    static std::unique_ptr<GlyphRun> shape(PangoContext* context, const PangoFontDescription* font,
                                           std::string_view text);
    // One code point in this run's face at another pixel size, without a font set of its own: each
    // new size of a font costs Pango a fontconfig match and a sort of every installed font. The
    // glyph and its extents are those a layout of that size finds. None when the face lacks the
    // code point or its fonts are not simply scaled; such text is shaped instead.
    std::unique_ptr<GlyphRun> at_size(double pixel_size, std::string_view text) const;
    // The family of the face Pango chose, which may be a fallback for the one asked for.
    std::string family() const;
    ~GlyphRun();
    GlyphRun(const GlyphRun&) = delete;
    GlyphRun& operator=(const GlyphRun&) = delete;

    // Where a layout `width` Pango units wide (negative: no wrapping) aligned so would start this
    // run, in Pango units; none when such a layout would break it over more than one line.
    std::optional<int> offset_in(int width, PangoAlignment alignment) const;
    // The logical size, as the layout of the same text measures it.
    Size size() const;
    // What the ink and logical extents cover together, in whole pixels from the origin, for the
    // run started `x` Pango units in.
    Rect box(int x = 0) const;
    // Draws at the current point with the current source, where the layout would put its glyphs
    // with the run started `x` Pango units in.
    void show(cairo_t* cr, int x = 0) const;

private:
    GlyphRun(PangoFont* font, cairo_scaled_font_t* scaled, PangoGlyphString* glyphs);

    // The face's font as Pango made it, for its glyph table; the run draws with `scaled_`.
    PangoFont* font_;
    cairo_scaled_font_t* scaled_;
    PangoGlyphString* glyphs_;
    PangoRectangle ink_{};
    PangoRectangle logical_{};
    // The text's own direction is right to left, which turns the layout's alignment about.
    bool right_to_left_ = false;
};

} // namespace kesto_ui::text_render
