#include "kesto_ui/text_render.hpp"

#include "font_warmth.hpp"
#include "glyph_run.hpp"
#include "kesto_ui/icons.hpp"
#include "kesto_ui/scene.hpp"
#include "text_layout.hpp"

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
    // Icon glyphs shaped on their own; empty where the text takes a layout after all.
    std::unordered_map<LayoutKey, std::unique_ptr<GlyphRun>, KeyHash, KeyEqual> runs;
    // The icon face as Pango first found it, for each weight. The icon family is one scalable face,
    // so every other size is drawn from it rather than matched and sorted again.
    std::map<FontWeight, std::unique_ptr<GlyphRun>> icon_faces;
    FontWarmth warmth;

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

    // An icon's glyphs, drawn and measured without a layout: none for other text, which a layout
    // takes, and for icons the icon font cannot draw alone (those keep the layout's fallback).
    const GlyphRun* glyph_run(std::string_view text, const TextStyle& style, std::optional<double> wrap_width)
    {
        if (style.family != FontFamily::Icons || wrap_width || style.line_height > 0 || text.empty()) return nullptr;
        LayoutKeyView key{text, style, -1.0};
        if (auto it = runs.find(key); it != runs.end()) return it->second.get();
        if (runs.size() >= max_cached_layouts) runs.clear();
        std::string shown = displayable(text);
        auto& face = icon_faces[style.weight];
        std::unique_ptr<GlyphRun> run = face ? face->at_size(style.size, shown) : nullptr;
        if (!run) {
            PangoFontDescription* font = font_description(style);
            run = GlyphRun::shape(context, font, shown);
            pango_font_description_free(font);
            // A glyph the icon font lacks may come from a fallback face, which draws no other icon.
            if (run && !face && run->family() == icons::icon_family_name) face = run->at_size(style.size, shown);
        }
        return runs.emplace(LayoutKey{std::string(text), style, -1.0}, std::move(run)).first->second.get();
    }

    Entry& entry(std::string_view text, const TextStyle& style, std::optional<double> wrap_width)
    {
        // Pango takes the width as an int of Pango units: a wider wrap is no wrap in practice.
        constexpr double widest_wrap = double(std::numeric_limits<int>::max() / PANGO_SCALE);
        double wrap = wrap_width ? std::clamp(*wrap_width, 0.0, widest_wrap) : -1.0;
        if (std::isnan(wrap)) wrap = 0.0;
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
            pango_layout_set_width(layout.get(), int(std::lround(wrap * PANGO_SCALE)));
            pango_layout_set_wrap(layout.get(), wrap > 0 || style.break_words ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_WORD);
        }
        std::string shown = displayable(text);
        pango_layout_set_text(layout.get(), shown.data(), int(shown.size()));

        return cache.emplace(LayoutKey{std::string(text), style, wrap}, Entry{std::move(layout), std::nullopt})
            .first->second;
    }
};

void show_cached(cairo_t* cr, TextRenderer& renderer, std::string_view text, const TextStyle& scaled_style,
                 std::optional<double> wrap_width)
{
    if (const auto* run = renderer.impl().glyph_run(text, scaled_style, wrap_width)) return run->show(cr);
    pango_cairo_show_layout(cr, renderer.impl().layout(text, scaled_style, wrap_width));
}

Rect cached_ink_box(TextRenderer& renderer, std::string_view text, const TextStyle& scaled_style,
                    std::optional<double> wrap_width)
{
    if (const auto* run = renderer.impl().glyph_run(text, scaled_style, wrap_width)) return run->box();
    auto& entry = renderer.impl().entry(text, scaled_style, wrap_width);
    if (!entry.box) {
        PangoRectangle ink, logical;
        pango_layout_get_pixel_extents(entry.layout.get(), &ink, &logical);
        entry.box = covering(ink, logical);
    }
    return *entry.box;
}

TextRenderer::TextRenderer(double scale) : scale_(scale > 0 ? scale : 1.0), impl_(std::make_unique<Impl>()) {}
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
    if (const auto* run = impl_->glyph_run(text, drawn, wrap_width)) return run->size();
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
    if (const auto* run = impl_->glyph_run(next->sample, next->style, std::nullopt))
        draw_off_screen(*run, pixel_scale);
    else
        draw_off_screen(impl_->layout(next->sample, next->style, std::nullopt), pixel_scale);
    return true;
}

bool TextRenderer::warm_pending() const { return impl_->warmth.pending(); }

} // namespace kesto_ui::text_render
