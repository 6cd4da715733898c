#include "glyph_run.hpp"

#include "base/utf8.hpp"

#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kesto_ui::text_render {

Rect covering(const PangoRectangle& ink, const PangoRectangle& logical)
{
    return Rect{double(std::min(ink.x, logical.x)), double(std::min(ink.y, logical.y)),
                double(std::max(ink.x + ink.width, logical.x + logical.width)),
                double(std::max(ink.y + ink.height, logical.y + logical.height))};
}

std::unique_ptr<GlyphRun> GlyphRun::shape(PangoContext* context, const PangoFontDescription* font,
                                          std::string_view text)
{
    if (text.empty()) return nullptr;
    // The layout itemises a paragraph in the direction of its first strong character, found by
    // this very call, deprecated for applications only.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    PangoDirection direction = pango_find_base_dir(text.data(), int(text.size()));
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (direction == PANGO_DIRECTION_NEUTRAL) direction = pango_context_get_base_dir(context);
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_font_desc_new(font));
    GList* items = pango_itemize_with_base_dir(context, direction, text.data(), 0, int(text.size()), attrs, nullptr);
    pango_attr_list_unref(attrs);

    std::unique_ptr<GlyphRun> run;
    auto* item = items && !items->next ? static_cast<PangoItem*>(items->data) : nullptr;
    // A font Cairo cannot use would leave the frame's context in error; the layout draws boxes instead.
    cairo_scaled_font_t* scaled =
        item && item->analysis.font ? pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(item->analysis.font)) : nullptr;
    if (scaled && cairo_scaled_font_status(scaled) == CAIRO_STATUS_SUCCESS) {
        PangoGlyphString* glyphs = pango_glyph_string_new();
        // The layout shapes with the context's rounding, which is off.
        pango_shape_item(item, text.data(), int(text.size()), nullptr, glyphs, PANGO_SHAPE_NONE);
        bool complete = std::none_of(glyphs->glyphs, glyphs->glyphs + glyphs->num_glyphs,
                                     [](const PangoGlyphInfo& g) { return g.glyph & PANGO_GLYPH_UNKNOWN_FLAG; });
        if (complete && glyphs->num_glyphs > 0) {
            run.reset(new GlyphRun(PANGO_FONT(g_object_ref(item->analysis.font)), cairo_scaled_font_reference(scaled),
                                   glyphs));
            pango_glyph_string_extents(run->glyphs_, run->font_, &run->ink_, &run->logical_);
            run->right_to_left_ = direction == PANGO_DIRECTION_RTL || direction == PANGO_DIRECTION_WEAK_RTL;
        } else {
            pango_glyph_string_free(glyphs);
        }
    }
    g_list_free_full(items, reinterpret_cast<GDestroyNotify>(pango_item_free));
    return run;
}

std::unique_ptr<GlyphRun> GlyphRun::at_size(double pixel_size, std::string_view text) const
{
    std::size_t end = 0;
    if (text.empty() || !PANGO_IS_FC_FONT(font_)) return nullptr;
    char32_t code = base::utf8::decode_at(text, end);
    if (end != text.size()) return nullptr;
    PangoGlyph glyph = pango_fc_font_get_glyph(PANGO_FC_FONT(font_), code);
    if (glyph == 0) return nullptr;
    cairo_matrix_t matrix;
    cairo_scaled_font_get_font_matrix(scaled_, &matrix);
    if (matrix.xy != 0 || matrix.yx != 0 || matrix.xx != matrix.yy || matrix.x0 != 0 || matrix.y0 != 0) return nullptr;
    // A description holds its size in whole Pango units, and Pango scales the font by that.
    double size = std::trunc(std::max(0.0, pixel_size) * PANGO_SCALE) / PANGO_SCALE;
    cairo_matrix_init_scale(&matrix, size, size);
    cairo_matrix_t ctm;
    cairo_scaled_font_get_ctm(scaled_, &ctm);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_scaled_font_get_font_options(scaled_, options);
    cairo_scaled_font_t* sized =
        cairo_scaled_font_create(cairo_scaled_font_get_font_face(scaled_), &matrix, &ctm, options);
    cairo_font_options_destroy(options);
    if (cairo_scaled_font_status(sized) != CAIRO_STATUS_SUCCESS) {
        cairo_scaled_font_destroy(sized);
        return nullptr;
    }

    // Pango's Cairo fonts measure a glyph with these calls and round each figure to its units.
    cairo_font_extents_t font_extents;
    cairo_scaled_font_extents(sized, &font_extents);
    cairo_glyph_t placed{glyph, 0, 0};
    cairo_text_extents_t extents;
    cairo_scaled_font_glyph_extents(sized, &placed, 1, &extents);
    PangoGlyphString* glyphs = pango_glyph_string_new();
    pango_glyph_string_set_size(glyphs, 1);
    glyphs->glyphs[0] = PangoGlyphInfo{};
    glyphs->glyphs[0].glyph = glyph;
    glyphs->glyphs[0].geometry.width = pango_units_from_double(extents.x_advance);
    glyphs->glyphs[0].attr.is_cluster_start = 1;
    glyphs->log_clusters[0] = 0;
    std::unique_ptr<GlyphRun> run(new GlyphRun(PANGO_FONT(g_object_ref(font_)), sized, glyphs));
    PangoRectangle ink{pango_units_from_double(extents.x_bearing), pango_units_from_double(extents.y_bearing),
                       pango_units_from_double(extents.width), pango_units_from_double(extents.height)};
    // A glyph without ink leaves the run's ink empty, as in Pango's sum.
    if (ink.width != 0 && ink.height != 0) run->ink_ = ink;
    run->logical_ = {0, -pango_units_from_double(font_extents.ascent), glyphs->glyphs[0].geometry.width,
                     pango_units_from_double(font_extents.ascent + font_extents.descent)};
    return run;
}

std::string GlyphRun::family() const
{
    PangoFontDescription* described = pango_font_describe(font_);
    const char* name = pango_font_description_get_family(described);
    std::string family = name ? name : "";
    pango_font_description_free(described);
    return family;
}

GlyphRun::GlyphRun(PangoFont* font, cairo_scaled_font_t* scaled, PangoGlyphString* glyphs)
    : font_(font), scaled_(scaled), glyphs_(glyphs)
{
}

GlyphRun::~GlyphRun()
{
    pango_glyph_string_free(glyphs_);
    cairo_scaled_font_destroy(scaled_);
    g_object_unref(font_);
}

std::optional<int> GlyphRun::offset_in(int width, PangoAlignment alignment) const
{
    if (width < 0) return 0;
    if (logical_.width > width) return std::nullopt;
    // As the layout aligns a line: start and end swap in a right-to-left paragraph, and a centred
    // line lands on a whole pixel when both widths are whole.
    if (right_to_left_ && alignment != PANGO_ALIGN_CENTER)
        alignment = alignment == PANGO_ALIGN_LEFT ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT;
    switch (alignment) {
    case PANGO_ALIGN_RIGHT: return width - logical_.width;
    case PANGO_ALIGN_CENTER: {
        int x = (width - logical_.width) / 2;
        if (((width | logical_.width) & (PANGO_SCALE - 1)) == 0) x = PANGO_UNITS_ROUND(x);
        return x;
    }
    case PANGO_ALIGN_LEFT: break;
    }
    return 0;
}

Size GlyphRun::size() const { return {double(logical_.width) / PANGO_SCALE, double(logical_.height) / PANGO_SCALE}; }

Rect GlyphRun::box(int x) const
{
    // The layout's line starts at its top: the baseline lies the ascent below.
    PangoRectangle ink = ink_;
    ink.x += x;
    ink.y -= logical_.y;
    PangoRectangle logical{x, 0, logical_.width, logical_.height};
    pango_extents_to_pixels(&ink, nullptr);
    pango_extents_to_pixels(&logical, nullptr);
    return covering(ink, logical);
}

void GlyphRun::show(cairo_t* cr, int start) const
{
    // Placed by the same sums as Pango's renderer places a layout's glyphs, so that each lands on
    // the same device pixel.
    double x = 0;
    double y = 0;
    cairo_get_current_point(cr, &x, &y);
    const double base_x = x + double(start) / PANGO_SCALE;
    const double base_y = y + double(-logical_.y) / PANGO_SCALE;
    std::vector<cairo_glyph_t> placed;
    placed.reserve(std::size_t(glyphs_->num_glyphs));
    int position = 0;
    for (int i = 0; i < glyphs_->num_glyphs; ++i) {
        const PangoGlyphInfo& g = glyphs_->glyphs[i];
        if (g.glyph != PANGO_GLYPH_EMPTY) {
            double gx = base_x + double(position + g.geometry.x_offset) / PANGO_SCALE;
            double gy = g.geometry.y_offset == 0 ? base_y : base_y + double(g.geometry.y_offset) / PANGO_SCALE;
            placed.push_back({g.glyph, gx, gy});
        }
        position += g.geometry.width;
    }
    cairo_save(cr);
    cairo_set_scaled_font(cr, scaled_);
    cairo_show_glyphs(cr, placed.data(), int(placed.size()));
    cairo_restore(cr);
}

} // namespace kesto_ui::text_render
