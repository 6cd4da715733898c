/*
 * Draws one glyph of the icon font inside a fixed square. The constructor turns the code into
 * UTF-8 once, build_layout reserves size_ by size_ points for it, and draw places the measured
 * line box within the bounds that apply_layout stored.
 */
#include "kesto_ui/widgets/icon.hpp"

#include "kesto_ui/paint/icons.hpp"
#include "kesto_ui/paint/scene.hpp"
#include "kesto_ui/text/text_render.hpp"
#include "kesto_ui/widgets/layout_functions.hpp"

#include "base/utf8.hpp"

namespace kesto_ui::widget::icon {

IconWidget::IconWidget(std::uint8_t code, float size, Color color, float stroke_width, std::uint8_t style)
    : code_(code), size_(size), color_(color), stroke_width_(stroke_width), style_(style)
{
    // A code with no glyph leaves the string empty: draw then paints nothing, yet the square still
    // takes its place in the layout.
    std::string utf8;
    if (auto glyph = icons::glyph(code)) base::utf8::append(utf8, *glyph);
    glyph_ = std::make_shared<const std::string>(std::move(utf8));
}

layout::NodeId IconWidget::build_layout(layout::Tree& tree, const LayoutContext& context, NodeRegistry& registry)
{
    context.text.expect(*glyph_, glyph_style());
    layout::Style style;
    // Without this a crowded row could squeeze the icon below size_.
    style.shrink = 0;
    style.width = layout::Dimension::points(size_);
    style.height = layout::Dimension::points(size_);
    auto node = new_leaf_node(tree, style);
    registry.insert(node, *this);
    return node;
}

void IconWidget::apply_layout(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y)
{
    bounds_ = node_rect(tree, node, origin_x, origin_y);
}

void IconWidget::draw(Scene& scene, const Affine& transform, text_render::TextRenderer& text, const Theme&,
                      DrawContext&)
{
    if (glyph_->empty() || bounds_.width() <= 0) return;
    // The icon font draws each glyph in its em square; centre the line box on the bounds.
    TextStyle style = glyph_style();
    Size box = text.measure_style(*glyph_, style);
    // A glyph box 16 wide in bounds 20 wide starts 2 from the left; a box larger than the bounds
    // overhangs equally on both sides.
    Point origin{bounds_.x0 + (bounds_.width() - box.width) / 2, bounds_.y0 + (bounds_.height() - box.height) / 2};
    text.draw_style(scene, glyph_, style, origin, std::nullopt, color_, transform);
}

} // namespace kesto_ui::widget::icon
