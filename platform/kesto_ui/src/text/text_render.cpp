#include "kesto_ui/text/text_render.hpp"

#include "font_warmth.hpp"
#include "glyph_run.hpp"
#include "kesto_ui/paint/icons.hpp"
#include "kesto_ui/paint/scene.hpp"

#include "base/utf8.hpp"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>

namespace kesto_ui::text_render {
namespace {

// Past this many layouts the cache starts again; a frame never shows nearly this many texts.
constexpr std::size_t max_cached_layouts = 4096;

template <class T>
void hash_combine(std::size_t& seed, const T& value)
{
    seed ^= std::hash<T>{}(value) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
}

struct LayoutKeyView {
    std::string_view text;
    TextStyle style;
    double wrap; // negative: no wrapping
};

struct LayoutKey {
    std::string text;
    TextStyle style;
    double wrap;

    operator LayoutKeyView() const { return {text, style, wrap}; }
};

struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(const LayoutKeyView& k) const
    {
        std::size_t seed = std::hash<std::string_view>{}(k.text);
        hash_combine(seed, k.style.size);
        hash_combine(seed, k.style.line_height);
        hash_combine(seed, int(k.style.break_words) << 24 | int(k.style.family) << 16 | int(k.style.weight) << 8 |
                               int(k.style.align));
        hash_combine(seed, k.wrap);
        return seed;
    }
    std::size_t operator()(const LayoutKey& k) const { return (*this)(LayoutKeyView(k)); }
};

struct KeyEqual {
    using is_transparent = void;
    static bool same(const LayoutKeyView& a, const LayoutKeyView& b)
    {
        return a.text == b.text && a.style == b.style && a.wrap == b.wrap;
    }
    bool operator()(const LayoutKeyView& a, const LayoutKeyView& b) const { return same(a, b); }
    bool operator()(const LayoutKey& a, const LayoutKeyView& b) const { return same(a, b); }
    bool operator()(const LayoutKeyView& a, const LayoutKey& b) const { return same(a, b); }
    bool operator()(const LayoutKey& a, const LayoutKey& b) const { return same(a, b); }
};

struct LayoutDeleter {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

const char* family_name(FontFamily family)
{
    switch (family) {
    case FontFamily::Mono: return "DejaVu Sans Mono";
    case FontFamily::Icons: return icons::icon_family_name.data();
    case FontFamily::Sans: break;
    }
    // One family, named as the font names itself: the line metrics Pango measures in a context of
    // its own ask for the font by that name, and an identical request shares the matched and sorted
    // font set rather than making its own. Without Inter, fontconfig falls back to the sans-serif.
    return "Inter";
}

PangoWeight pango_weight(FontWeight weight)
{
    switch (weight) {
    case FontWeight::Medium: return PANGO_WEIGHT_MEDIUM;
    case FontWeight::SemiBold: return PANGO_WEIGHT_SEMIBOLD;
    case FontWeight::Bold: return PANGO_WEIGHT_BOLD;
    case FontWeight::Regular: break;
    }
    return PANGO_WEIGHT_NORMAL;
}

PangoAlignment pango_alignment(TextAlign align)
{
    switch (align) {
    case TextAlign::Center: return PANGO_ALIGN_CENTER;
    case TextAlign::End: return PANGO_ALIGN_RIGHT;
    case TextAlign::Start: break;
    }
    return PANGO_ALIGN_LEFT;
}

// Pango wants valid UTF-8 without NUL; remote text may be neither.
// Laying out text costs time in proportion to its length (more for long unbroken runs), on the
// thread that draws: no text, wherever it came from, takes more than this to one layout.
constexpr std::size_t max_laid_out_code_points = 10'000;

std::string displayable(std::string_view text)
{
    std::string out = base::utf8::is_valid(text) ? std::string(text) : base::utf8::to_lossy(text);
    if (out.size() > max_laid_out_code_points) {
        std::string_view kept = base::utf8::slice_code_points(out, 0, max_laid_out_code_points);
        if (kept.size() < out.size()) out = std::string(kept) + "…";
    }
    if (out.find('\0') == std::string::npos) return out;
    std::string cleaned;
    cleaned.reserve(out.size());
    for (char c : out) {
        if (c == '\0')
            base::utf8::append(cleaned, base::utf8::replacement_character);
        else
            cleaned.push_back(c);
    }
    return cleaned;
}

// Pango takes the width as an int of Pango units: a wider wrap is no wrap in practice. Negative
// for none.
double wrap_of(std::optional<double> wrap_width)
{
    constexpr double widest_wrap = double(std::numeric_limits<int>::max() / PANGO_SCALE);
    double wrap = wrap_width ? std::clamp(*wrap_width, 0.0, widest_wrap) : -1.0;
    return std::isnan(wrap) ? 0.0 : wrap;
}

int layout_width(double wrap) { return wrap < 0 ? -1 : int(std::lround(wrap * PANGO_SCALE)); }

// Text a layout would set as one paragraph and shape as written: no control characters (line and
// paragraph breaks, tabs), no line or paragraph separators, no soft hyphens (which a break may show).
bool one_plain_line(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7f) return false;
        auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (byte == 0xc2 && (next < 0xa0 || next == 0xad)) return false;
        if (byte == 0xe2 && next == 0x80 && i + 2 < text.size() &&
            (static_cast<unsigned char>(text[i + 2]) & 0xfe) == 0xa8)
            return false;
    }
    return true;
}

} // namespace

struct TextRenderer::Impl {
    // A layout and, once asked for, the box its ink and logical extents cover together.
    struct Entry {
        LayoutPtr layout;
        std::optional<Rect> box;
    };

    PangoFontMap* font_map = nullptr;
    PangoContext* context = nullptr;
    std::unordered_map<LayoutKey, Entry, KeyHash, KeyEqual> cache;
    // Lines in one font (icons among them) shaped on their own, by text and the style that shapes
    // them; empty where the text takes a layout after all.
    std::unordered_map<LayoutKey, std::unique_ptr<GlyphRun>, KeyHash, KeyEqual> runs;
    // The icon face as Pango first found it, for each weight. The icon family is one scalable face,
    // so every other size is drawn from it rather than matched and sorted again.
    std::map<FontWeight, std::unique_ptr<GlyphRun>> icon_faces;
    FontWarmth warmth;
    bool direct_lines = true;

    Impl()
    {
        font_map = pango_cairo_font_map_new();
        context = pango_font_map_create_context(font_map);
        // Unhinted outlines and metrics: the same text measures the same at every position
        // and scale, which keeps layout stable and pictures comparable across machines.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(context, 96);
        pango_context_set_round_glyph_positions(context, FALSE);
    }
    ~Impl()
    {
        runs.clear();
        icon_faces.clear();
        cache.clear();
        g_object_unref(context);
        g_object_unref(font_map);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    PangoLayout* layout(std::string_view text, const TextStyle& style, std::optional<double> wrap_width)
    {
        return entry(text, style, wrap_width).layout.get();
    }

    static PangoFontDescription* font_description(const TextStyle& style)
    {
        PangoFontDescription* font = pango_font_description_from_string(family_name(style.family));
        pango_font_description_set_weight(font, pango_weight(style.weight));
        pango_font_description_set_absolute_size(font, std::max(0.0, style.size) * PANGO_SCALE);
        return font;
    }

    // A run of glyphs and where the layout would start it.
    struct Placed {
        const GlyphRun* run;
        int x;
    };

    // Text that fits one line in one font, drawn and measured without a layout: none for text that
    // takes one (more lines, more fonts, a glyph its font lacks).
    std::optional<Placed> placed_run(std::string_view text, const TextStyle& style, std::optional<double> wrap_width)
    {
        if (!direct_lines || text.empty()) return std::nullopt;
        const double wrap = wrap_of(wrap_width);
        // Shaped once whatever the wrap width and alignment, which only place the line.
        const TextStyle shaped{.size = style.size, .family = style.family, .weight = style.weight};
        const GlyphRun* run = nullptr;
        if (auto it = runs.find(LayoutKeyView{text, shaped, -1.0}); it != runs.end()) {
            run = it->second.get();
        } else {
            // A title that wraps would be shaped as a line only to find it too wide: text that
            // cannot fit at a third of an em a character goes straight to its layout.
            if (wrap >= 0 && double(base::utf8::code_point_count(text)) * style.size / 3 > wrap) return std::nullopt;
            run = new_run(text, shaped);
        }
        if (!run) return std::nullopt;
        auto x = run->offset_in(layout_width(wrap), pango_alignment(style.align));
        if (!x) return std::nullopt;
        return Placed{run, *x};
    }

    // Shapes and keeps the text as one line, or keeps that it takes a layout.
    const GlyphRun* new_run(std::string_view text, const TextStyle& shaped)
    {
        if (runs.size() >= max_cached_layouts) runs.clear();
        std::string shown = displayable(text);
        std::unique_ptr<GlyphRun> run;
        if (one_plain_line(shown)) {
            if (shaped.family == FontFamily::Icons) {
                run = icon_run(shown, shaped);
            } else {
                warmth.note_style(shaped);
                run = shape(shown, shaped);
            }
        }
        return runs.emplace(LayoutKey{std::string(text), shaped, -1.0}, std::move(run)).first->second.get();
    }

    std::unique_ptr<GlyphRun> shape(const std::string& shown, const TextStyle& style)
    {
        PangoFontDescription* font = font_description(style);
        auto run = GlyphRun::shape(context, font, shown);
        pango_font_description_free(font);
        return run;
    }

    // An icon at a size not drawn before comes from the face the first size found, without a font
    // set of its own; a glyph the icon font lacks is shaped, and may come from a fallback face.
    std::unique_ptr<GlyphRun> icon_run(const std::string& shown, const TextStyle& style)
    {
        auto& face = icon_faces[style.weight];
        std::unique_ptr<GlyphRun> run = face ? face->at_size(style.size, shown) : nullptr;
        if (!run) {
            run = shape(shown, style);
            // A glyph the icon font lacks may come from a fallback face, which draws no other icon.
            if (run && !face && run->family() == icons::icon_family_name) face = run->at_size(style.size, shown);
        }
        return run;
    }

    Entry& entry(std::string_view text, const TextStyle& style, std::optional<double> wrap_width)
    {
        double wrap = wrap_of(wrap_width);
        LayoutKeyView key{text, style, wrap};
        if (auto it = cache.find(key); it != cache.end()) return it->second;
        if (cache.size() >= max_cached_layouts) cache.clear();
        warmth.note_style(style);

        LayoutPtr layout(pango_layout_new(context));
        PangoFontDescription* font = font_description(style);
        pango_layout_set_font_description(layout.get(), font);
        pango_font_description_free(font);
        if (style.line_height > 0) pango_layout_set_line_spacing(layout.get(), float(style.line_height));
        pango_layout_set_alignment(layout.get(), pango_alignment(style.align));
        // Breaks between words, and inside a word only when it alone is wider than the line
        // (remote titles hold long links and unbroken strings): nothing overflows its box. A
        // wrap width of 0 still gives the min-content width, the longest word, unless the style
        // breaks words: then a long word does not hold its box open either.
        if (wrap >= 0) {
            pango_layout_set_width(layout.get(), layout_width(wrap));
            pango_layout_set_wrap(layout.get(), wrap > 0 || style.break_words ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_WORD);
        }
        std::string shown = displayable(text);
        pango_layout_set_text(layout.get(), shown.data(), int(shown.size()));

        return cache.emplace(LayoutKey{std::string(text), style, wrap}, Entry{std::move(layout), std::nullopt})
            .first->second;
    }
};

void TextRenderer::show_cached(cairo_t* cr, std::string_view text, const TextStyle& scaled_style,
                               std::optional<double> wrap_width)
{
    if (auto placed = impl_->placed_run(text, scaled_style, wrap_width)) return placed->run->show(cr, placed->x);
    pango_cairo_show_layout(cr, impl_->layout(text, scaled_style, wrap_width));
}

Rect TextRenderer::cached_ink_box(std::string_view text, const TextStyle& scaled_style,
                                  std::optional<double> wrap_width)
{
    if (auto placed = impl_->placed_run(text, scaled_style, wrap_width)) return placed->run->box(placed->x);
    auto& entry = impl_->entry(text, scaled_style, wrap_width);
    if (!entry.box) {
        PangoRectangle ink, logical;
        pango_layout_get_pixel_extents(entry.layout.get(), &ink, &logical);
        entry.box = covering(ink, logical);
    }
    return *entry.box;
}

TextRenderer::TextRenderer(double scale, Lines lines) : scale_(scale > 0 ? scale : 1.0), impl_(std::make_unique<Impl>())
{
    impl_->direct_lines = lines == Lines::Shaped;
}
TextRenderer::~TextRenderer() = default;
TextRenderer::TextRenderer(TextRenderer&&) noexcept = default;
TextRenderer& TextRenderer::operator=(TextRenderer&&) noexcept = default;

TextStyle TextRenderer::scaled(const TextStyle& style) const
{
    TextStyle out = style;
    out.size = style.size * scale_;
    return out;
}

Size TextRenderer::measure(std::string_view text, double size) { return measure_style(text, TextStyle{.size = size}); }

void TextRenderer::draw_text(Scene& scene, std::string_view text, Point origin, double size, Color color,
                             const Affine& transform)
{
    draw_style(scene, text, TextStyle{.size = size}, origin, std::nullopt, color, transform);
}

Size TextRenderer::measure_style(std::string_view text, const TextStyle& style, std::optional<double> wrap_width)
{
    if (text.empty()) return {};
    TextStyle drawn = scaled(style);
    if (auto placed = impl_->placed_run(text, drawn, wrap_width)) return placed->run->size();
    PangoRectangle logical{};
    pango_layout_get_extents(impl_->layout(text, drawn, wrap_width), nullptr, &logical);
    return {double(logical.width) / PANGO_SCALE, double(logical.height) / PANGO_SCALE};
}

void TextRenderer::draw_style(Scene& scene, std::string_view text, const TextStyle& style, Point origin,
                              std::optional<double> wrap_width, Color color, const Affine& transform)
{
    draw_style(scene, std::make_shared<const std::string>(text), style, origin, wrap_width, color, transform);
}

void TextRenderer::draw_style(Scene& scene, const std::shared_ptr<const std::string>& text, const TextStyle& style,
                              Point origin, std::optional<double> wrap_width, Color color, const Affine& transform)
{
    scene.draw_text(TextOp{text, scaled(style), origin, wrap_width, color, transform});
}

std::size_t TextRenderer::cached_texts() const { return impl_->cache.size() + impl_->runs.size(); }

std::size_t TextRenderer::cached_layouts() const { return impl_->cache.size(); }

std::size_t TextRenderer::icon_faces() const
{
    return std::size_t(
        std::ranges::count_if(impl_->icon_faces, [](const auto& face) { return face.second != nullptr; }));
}

void TextRenderer::expect(std::string_view text, const TextStyle& style)
{
    impl_->warmth.note_text(text, scaled(style));
}

bool TextRenderer::warm_next(double pixel_scale)
{
    auto next = impl_->warmth.take();
    if (!next) return false;
    if (auto placed = impl_->placed_run(next->sample, next->style, std::nullopt))
        draw_off_screen(*placed->run, pixel_scale);
    else
        draw_off_screen(impl_->layout(next->sample, next->style, std::nullopt), pixel_scale);
    return true;
}

bool TextRenderer::warm_pending() const { return impl_->warmth.pending(); }

} // namespace kesto_ui::text_render
