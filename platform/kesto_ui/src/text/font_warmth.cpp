#include "font_warmth.hpp"

#include "glyph_run.hpp"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace kesto_ui::text_render {
namespace {

// The characters most text is made of: printable ASCII and the app's own separators.
constexpr std::string_view common_characters =
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~•…–—’";

// A page uses a few dozen styles and announced texts, but a long session meets many initials and a
// window may be scaled through many sizes: past this the record of what was noted starts again (a
// style noted again is readied again, cheaply), and past as many waiting, notes are dropped.
constexpr std::size_t max_noted = 1024;

// Announced texts are a glyph or two; longer ones are measured as they are laid out anyway.
constexpr std::size_t max_announced_bytes = 64;

// A sample is one short line; nothing is drawn larger than this.
constexpr int max_scratch_width = 4096;
constexpr int max_scratch_height = 512;

} // namespace

void FontWarmth::note_style(const TextStyle& style)
{
    if (style.family == FontFamily::Icons) return;
    note(style, common_characters, false);
}

void FontWarmth::note_text(std::string_view text, const TextStyle& style)
{
    if (text.empty() || text.size() > max_announced_bytes) return;
    note(style, text, true);
}

void FontWarmth::note(const TextStyle& style, std::string_view sample, bool exact)
{
    if (waiting_.size() >= max_noted || !(style.size > 0)) return;
    if (seen_.size() >= max_noted) seen_.clear();
    TextStyle plain{.size = style.size, .family = style.family, .weight = style.weight};
    if (!seen_.insert(Key{plain.family, plain.weight, plain.size, exact ? std::string(sample) : std::string()}).second)
        return;
    waiting_.push_back({plain, std::string(sample)});
}

std::optional<FontWarmth::Noted> FontWarmth::take()
{
    if (waiting_.empty()) return std::nullopt;
    Noted next = std::move(waiting_.front());
    waiting_.pop_front();
    return next;
}

namespace {

// Runs `draw` at the origin of a scratch surface that holds `width` × `height` at `pixel_scale`.
template <class Draw>
void on_scratch(double width, double height, double pixel_scale, Draw draw)
{
    double scale = pixel_scale > 0 ? pixel_scale : 1.0;
    int w = std::clamp(int(std::ceil(width * scale)) + 2, 1, max_scratch_width);
    int h = std::clamp(int(std::ceil(height * scale)) + 2, 1, max_scratch_height);
    // Glyph images are kept per font and size, whatever surface they were drawn into: a mask is enough.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    cairo_move_to(cr, 0, 0);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace

void draw_off_screen(PangoLayout* layout, double pixel_scale)
{
    PangoRectangle logical{};
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    on_scratch(logical.x + logical.width, logical.y + logical.height, pixel_scale,
               [layout](cairo_t* cr) { pango_cairo_show_layout(cr, layout); });
}

void draw_off_screen(const GlyphRun& run, double pixel_scale)
{
    Rect box = run.box();
    on_scratch(box.x1, box.y1, pixel_scale, [&run](cairo_t* cr) { run.show(cr); });
}

} // namespace kesto_ui::text_render
