#pragma once

#include "kesto_ui/paint/color.hpp"
#include "kesto_ui/paint/text_style.hpp"
#include "kesto_ui/widgets/widget.hpp"

#include <memory>
#include <optional>
#include <string>

namespace kesto_ui::widget::text {

// A run of plain text that wraps at the width the layout gives it.
class Text final : public Widget {
public:
    explicit Text(std::string content) : content_(std::make_shared<const std::string>(std::move(content))) {}

    Text with_size(double size) &&;
    // Without a colour the theme's primary text colour applies.
    Text with_color(Color color) &&;
    Text with_style(TextStyle style) &&;
    Text with_id(std::string id) &&;

    const std::string& content() const { return *content_; }
    const TextStyle& style() const { return style_; }
    const std::optional<Color>& color() const { return color_; }

    std::string_view type_name() const override { return "kesto_ui::widget::text::Text"; }
    std::string_view name() const override { return "Text"; }
    std::optional<std::string_view> id() const override;
    layout::NodeId build_layout(layout::Tree& tree, const LayoutContext& context, NodeRegistry& registry) override;
    Size measure(std::optional<float> known_width, layout::AvailableSpace available_width,
                 text_render::TextRenderer& text) override;
    void apply_layout(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y) override;
    void draw(Scene& scene, const Affine& transform, text_render::TextRenderer& text, const Theme& theme,
              DrawContext& context) override;
    Rect bounds() const override { return bounds_; }
    std::optional<a11y::AccessNode> accessibility() const override;
    bool needs_redraw() const override { return needs_redraw_; }
    void mark_drawn() override { needs_redraw_ = false; }
    bool is_layout_dirty() const override { return bounds_.is_zero(); }
    bool is_inert() const override { return true; }

private:
    std::shared_ptr<const std::string> content_;
    TextStyle style_;
    std::optional<Color> color_;
    std::optional<std::string> id_;
    Rect bounds_;
    bool needs_redraw_ = true;
};

// Wrap width for a measuring pass: the known width, else a definite offer; min-content wraps at
// every word; max-content does not wrap.
std::optional<double> wrap_width_for(std::optional<float> known_width, layout::AvailableSpace available_width);

} // namespace kesto_ui::widget::text
