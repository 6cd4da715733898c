#pragma once

#include "kesto_ui/paint/color.hpp"
#include "kesto_ui/paint/forward.hpp"
#include "kesto_ui/paint/geometry.hpp"
#include "kesto_ui/paint/text_painter.hpp"
#include "kesto_ui/paint/text_style.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kesto_ui::text_render {

// Measures and records plain text through Pango (markup is never parsed). Sizes are logical
// pixels multiplied by `scale`. A line in one font is shaped without a layout; other text takes a
// layout. Both are cached by text, style, size and wrap width, so an unchanged frame sets no text
// again. UI thread only.
class TextRenderer final : public raster::TextPainter {
public:
    // How a line in one font is set: shaped directly, or through a layout as all other text is
    // (what the direct path must match, pixel for pixel).
    enum class Lines { Shaped, Layouts };

    explicit TextRenderer(double scale = 1.0, Lines lines = Lines::Shaped);
    ~TextRenderer() override;
    TextRenderer(TextRenderer&&) noexcept;
    TextRenderer& operator=(TextRenderer&&) noexcept;

    double scale() const { return scale_; }

    // One line of regular sans text.
    Size measure(std::string_view text, double size);
    void draw_text(Scene& scene, std::string_view text, Point origin, double size, Color color,
                   const Affine& transform = {});

    Size measure_style(std::string_view text, const TextStyle& style, std::optional<double> wrap_width = {});
    void draw_style(Scene& scene, std::string_view text, const TextStyle& style, Point origin,
                    std::optional<double> wrap_width, Color color, const Affine& transform = {});
    // The same for text a widget keeps: the recording shares it instead of copying.
    void draw_style(Scene& scene, const std::shared_ptr<const std::string>& text, const TextStyle& style, Point origin,
                    std::optional<double> wrap_width, Color color, const Affine& transform = {});

    // What is kept of the texts set: their layouts, and their lines shaped or found to need a
    // layout. Then the layouts alone.
    std::size_t cached_texts() const;
    std::size_t cached_layouts() const;
    // Icon faces kept to draw every size from: one for each weight icons were drawn in.
    std::size_t icon_faces() const;

    // A font's first use costs a millisecond or more and each glyph's first drawing more: a frame
    // that first shows a style, a scroll step among them, pays for it. Every style laid out is noted
    // to be made ready ahead; a widget that measures a short text only as it draws it (an icon's
    // glyph, initials) announces it here as it is built.
    void expect(std::string_view text, const TextStyle& style);
    // Makes the next noted style ready to draw at `pixel_scale` (its font loaded, a sample drawn off
    // screen); false when none waits. For idle moments: one call may take a few milliseconds.
    bool warm_next(double pixel_scale = 1.0);
    bool warm_pending() const;

    // Replaying recorded text (raster::TextPainter).
    void show_cached(cairo_t* cr, std::string_view text, const TextStyle& scaled_style,
                     std::optional<double> wrap_width) override;
    Rect cached_ink_box(std::string_view text, const TextStyle& scaled_style,
                        std::optional<double> wrap_width) override;

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    TextStyle scaled(const TextStyle& style) const;

    double scale_;
    std::unique_ptr<Impl> impl_;
};

} // namespace kesto_ui::text_render
