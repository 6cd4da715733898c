#pragma once

#include "kesto_ui/paint/color.hpp"
#include "kesto_ui/paint/text_style.hpp"
#include "kesto_ui/widgets/widget.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace kesto_ui::widget::icon {

// A fixed icon of the kit's set, drawn from the icon font in a size × size square.
class IconWidget final : public Widget {
public:
    IconWidget(std::uint8_t code, float size, Color color, float stroke_width = 1.5f, std::uint8_t style = 3);

    std::uint8_t code() const { return code_; }
    float size() const { return size_; }
    // Outline weight and style variant, kept for icon sets drawn as strokes; the font has one.
    float stroke_width() const { return stroke_width_; }
    std::uint8_t style() const { return style_; }

    std::string_view type_name() const override { return "kesto_ui::widget::icon::IconWidget"; }
    std::string_view name() const override { return "IconWidget"; }
    layout::NodeId build_layout(layout::Tree& tree, const LayoutContext& context, NodeRegistry& registry) override;
    void apply_layout(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y) override;
    void draw(Scene& scene, const Affine& transform, text_render::TextRenderer& text, const Theme& theme,
              DrawContext& context) override;
    Rect bounds() const override { return bounds_; }
    bool is_inert() const override { return true; }

private:
    TextStyle glyph_style() const { return {.size = size_, .family = FontFamily::Icons}; }

    std::uint8_t code_;
    float size_;
    Color color_;
    float stroke_width_;
    std::uint8_t style_;
    std::shared_ptr<const std::string> glyph_; // empty for codes without artwork
    Rect bounds_;
};

} // namespace kesto_ui::widget::icon
