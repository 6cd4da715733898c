/*
 * Stacks three wrapped texts and reports their combined height to the layout. Building the node
 * stores the text scale, the layout then calls back into `measure`, which wraps the texts and
 * records where the second and third begin, and drawing reuses those offsets. The steps depend on
 * that order, and measuring and drawing must use the same font sizes.
 */
#include "widgets/large_video_meta.hpp"

#include "widgets/leaf_layout.hpp"

#include <kesto_ui/paint/scene.hpp>
#include <kesto_ui/paint/text_style.hpp>
#include <kesto_ui/paint/theme.hpp>
#include <kesto_ui/text/text_render.hpp>

#include <algorithm>

namespace ambro::widgets::large_video_meta {
namespace {

constexpr double title_size = 14.5;
constexpr double line_size = 12.5;
constexpr double line_height = 1.25;
// Width a max-content offer wraps at.
constexpr double max_content_width = 900;

kesto_ui::TextStyle style_at(double size) { return kesto_ui::TextStyle{.size = size, .line_height = line_height}; }

} // namespace

// The texts sit behind shared pointers because `draw` hands the pointers themselves to the
// renderer.
LargeVideoMeta::LargeVideoMeta(std::string title, std::string channel, std::string meta)
    : title_(std::make_shared<const std::string>(std::move(title))),
      channel_(std::make_shared<const std::string>(std::move(channel))),
      meta_(std::make_shared<const std::string>(std::move(meta)))
{
}

// With a wanted scale of 1.5 and a renderer at 1, the factor is 1.5 and the title is set at 21.75;
// with the renderer already at 1.5 it is 1 and the title stays at 14.5. A renderer scale of zero
// or less counts as 1, which avoids dividing by zero.
double LargeVideoMeta::size_factor(const kesto_ui::text_render::TextRenderer& text) const
{
    double renderer_scale = text.scale() > 0 ? text.scale() : 1.0;
    return scale_ / renderer_scale;
}

layout::NodeId LargeVideoMeta::build_layout(layout::Tree& tree, const kesto_ui::widget::LayoutContext& context,
                                            kesto_ui::widget::NodeRegistry& registry)
{
    // Stored before the node exists, since the measure callback and `draw` both read it.
    scale_ = context.theme.text_scale;
    layout::Style style = fixed_leaf_style(layout::Dimension::percent(1.0f), layout::Dimension::automatic());
    auto* renderer = &context.text;
    // The callback keeps raw pointers to this widget and the renderer, so both must stay in place
    // until the layout has been computed.
    auto node = tree.new_leaf_with_measure(
        style, [this, renderer](layout::KnownDimensions known, layout::AvailableSize available) {
            kesto_ui::Size size = measure(known.width, available.width, *renderer);
            return layout::Size{known.width.value_or(float(size.width)), known.height.value_or(float(size.height))};
        });
    registry.insert(node, *this);
    return node;
}

kesto_ui::Size LargeVideoMeta::measure(std::optional<float> known_width, layout::AvailableSpace available_width,
                                       kesto_ui::text_render::TextRenderer& text)
{
    double width = 0;
    // A width fixed by the layout beats the offered one; a min-content offer wraps as narrowly as
    // possible.
    if (known_width)
        width = *known_width;
    else if (available_width.kind == layout::AvailableSpace::Kind::Definite)
        width = available_width.value;
    else if (available_width.kind == layout::AvailableSpace::Kind::MinContent)
        width = 1;
    else
        width = max_content_width;
    width = std::max(width, 1.0);

    double k = size_factor(text);
    double h1 = text.measure_style(*title_, style_at(title_size * k), width).height;
    double h2 = text.measure_style(*channel_, style_at(line_size * k), width).height;
    double h3 = text.measure_style(*meta_, style_at(line_size * k), width).height;
    // The gaps use the full scale, not the font factor, because the renderer does not scale them.
    // At scale 1, text heights of 36, 16 and 16 give offsets 48 and 72 and a total of 106.
    double second = 12 * scale_ + h1;
    double third = second + h2 + 8 * scale_;
    double total = third + h3 + 18 * scale_;
    // Each call overwrites the offsets, so `draw` sees those of the last measurement.
    line_offsets_ = {float(second), float(third), float(total)};
    return {width, total};
}

void LargeVideoMeta::draw(kesto_ui::Scene& scene, const kesto_ui::Affine& transform,
                          kesto_ui::text_render::TextRenderer& text, const kesto_ui::Theme& theme,
                          kesto_ui::widget::DrawContext&)
{
    const kesto_ui::Rect& b = bounds_;
    double wrap = b.width();
    // Drawn at the sizes it was measured at, so the lines fill exactly the height laid out.
    double k = size_factor(text);
    text.draw_style(scene, title_, style_at(title_size * k), {b.x0, b.y0}, wrap, theme.primary_text, transform);
    text.draw_style(scene, channel_, style_at(line_size * k), {b.x0, b.y0 + line_offsets_[0]}, wrap,
                    theme.secondary_text, transform);
    text.draw_style(scene, meta_, style_at(line_size * k), {b.x0, b.y0 + line_offsets_[1]}, wrap, theme.secondary_text,
                    transform);
}

} // namespace ambro::widgets::large_video_meta
