/*
 * Shows a piece of text that wraps to the width it is given. Both the tree's measure function and
 * measure() turn the solver's constraints into a wrap width through wrap_width_for; apply_layout
 * keeps the solved box and draw wraps again at its width. The with_ setters work on an rvalue and
 * return it moved, so a label is built in one chained expression.
 */
#include "kesto_ui/widgets/text.hpp"

#include "kesto_ui/paint/scene.hpp"
#include "kesto_ui/paint/theme.hpp"
#include "kesto_ui/text/text_render.hpp"
#include "kesto_ui/widgets/layout_functions.hpp"

namespace kesto_ui::widget::text {
namespace {

// Wrapping at exactly the measured width can break the last word after float rounding.
constexpr double wrap_slack = 0.5;

} // namespace

// A width the solver has already fixed wins over the available space. Zero asks for the narrowest
// wrapping, and no value means no wrapping at all.
std::optional<double> wrap_width_for(std::optional<float> known_width, layout::AvailableSpace available_width)
{
    if (known_width) return *known_width;
    switch (available_width.kind) {
    case layout::AvailableSpace::Kind::Definite: return available_width.value;
    case layout::AvailableSpace::Kind::MinContent: return 0.0;
    case layout::AvailableSpace::Kind::MaxContent: break;
    }
    return std::nullopt;
}

Text Text::with_size(double size) &&
{
    style_.size = size;
    return std::move(*this);
}

Text Text::with_color(Color color) &&
{
    color_ = color;
    return std::move(*this);
}

Text Text::with_style(TextStyle style) &&
{
    style_ = style;
    return std::move(*this);
}

Text Text::with_id(std::string id) &&
{
    id_ = std::move(id);
    return std::move(*this);
}

std::optional<std::string_view> Text::id() const
{
    // The view points into id_, so it is valid only while the widget lives and its id is
    // unchanged.
    if (!id_) return std::nullopt;
    return std::string_view(*id_);
}

layout::NodeId Text::build_layout(layout::Tree& tree, const LayoutContext& context, NodeRegistry& registry)
{
    layout::Style style;
    style.shrink = 1;
    // Never wider than a definite parent, and free to shrink in a crowded row: an overlong word
    // then breaks instead of overflowing.
    style.max_width = layout::Dimension::percent(1.0f);
    style.min_width = layout::Dimension::points(0);
    // The tree runs the measure function during the solve, after this method has returned. It
    // therefore captures the content and style rather than the widget, and the renderer behind the
    // raw pointer must still be alive then.
    auto* renderer = &context.text;
    auto node = tree.new_leaf_with_measure(style, [renderer, content = content_, text_style = style_](
                                                      layout::KnownDimensions known, layout::AvailableSize available) {
        auto wrap = wrap_width_for(known.width, available.width);
        Size measured = renderer->measure_style(*content, text_style, wrap);
        // A known dimension is returned as given: text measuring 180 by 36 under a known width of
        // 200 reports 200 by 36.
        return layout::Size{known.width.value_or(float(measured.width)), known.height.value_or(float(measured.height))};
    });
    registry.insert(node, *this);
    return node;
}

Size Text::measure(std::optional<float> known_width, layout::AvailableSpace available_width,
                   text_render::TextRenderer& text)
{
    Size measured = text.measure_style(*content_, style_, wrap_width_for(known_width, available_width));
    if (known_width) measured.width = *known_width;
    return measured;
}

void Text::apply_layout(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y)
{
    Rect next = node_rect(tree, node, origin_x, origin_y);
    // A layout pass that leaves the box where it was asks for no redraw.
    if (next != bounds_) needs_redraw_ = true;
    bounds_ = next;
}

void Text::draw(Scene& scene, const Affine& transform, text_render::TextRenderer& text, const Theme& theme,
                DrawContext&)
{
    if (bounds_.width() <= 0) return;
    text.draw_style(scene, content_, style_, {bounds_.x0, bounds_.y0}, bounds_.width() + wrap_slack,
                    color_.value_or(theme.primary_text), transform);
}

std::optional<a11y::AccessNode> Text::accessibility() const
{
    return a11y::AccessNode::with_optional_name(a11y::Role::Text, *content_, bounds_);
}

} // namespace kesto_ui::widget::text
