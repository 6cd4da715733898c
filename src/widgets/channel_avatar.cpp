/*
 * Draws a round picture that falls back to coloured initials. The constructor derives the initials
 * and their colours from the name and asks for the picture by URL. Each draw then checks whether
 * an image is there, so the switch from initials to picture needs no other state. Layout reserves
 * a fixed square of size_ points either way.
 */
#include "widgets/channel_avatar.hpp"

#include "widgets/leaf_layout.hpp"
#include "widgets/placeholder_art.hpp"

#include <kesto_ui/paint/scene.hpp>
#include <kesto_ui/text/text_render.hpp>

#include <algorithm>

namespace ambro::widgets::channel_avatar {

// colors_ is computed from initials_, so initials_ must stay declared before it in the class.
ChannelAvatar::ChannelAvatar(const Images& images, std::string url, std::string_view name, float size)
    : initials_(placeholder_art::initials(name)),
      colors_(kesto_ui::widget::avatar::Avatar::color_for_initials(initials_)), size_(size)
{
    picture_.ask(images, std::move(url));
}

layout::NodeId ChannelAvatar::build_layout(layout::Tree& tree, const kesto_ui::widget::LayoutContext& context,
                                           kesto_ui::widget::NodeRegistry& registry)
{
    // The initials are measured only as they are drawn.
    if (!initials_.empty()) context.text.expect(initials_, kesto_ui::widget::avatar::Avatar::initials_style(size_));
    return register_leaf(tree, registry, *this,
                         fixed_leaf_style(layout::Dimension::points(size_), layout::Dimension::points(size_)));
}

void ChannelAvatar::draw(kesto_ui::Scene& scene, const kesto_ui::Affine& transform,
                         kesto_ui::text_render::TextRenderer& text, const kesto_ui::Theme&,
                         kesto_ui::widget::DrawContext&)
{
    const kesto_ui::Rect& b = bounds_;
    double w = b.width();
    double h = b.height();
    if (w <= 0 || h <= 0) return;
    using kesto_ui::widget::avatar::Avatar;
    if (!picture_.image) {
        Avatar::draw_at(scene, text, b, initials_, colors_);
        return;
    }
    // The picture is clipped to a circle as wide as the shorter side; this layer must be popped
    // after the image is drawn.
    kesto_ui::Point centre{(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2};
    scene.push_layer(kesto_ui::Circle{centre, std::min(w, h) / 2}, 1.0, transform);
    // A floor of 1 keeps a zero-sized image from dividing by zero below.
    double iw = std::max<double>(picture_.image->width, 1);
    double ih = std::max<double>(picture_.image->height, 1);
    // The larger ratio makes the image cover the box, and the overflow is split evenly. An 80x40
    // image in a 40x40 box gets s = 1 and an x offset of -20, losing 20 at each side.
    double s = std::max(w / iw, h / ih);
    kesto_ui::Affine place{s, 0, 0, s, b.x0 + (w - iw * s) / 2, b.y0 + (h - ih * s) / 2};
    scene.draw_image(picture_.image, transform.then_after(place), 1.0);
    scene.pop_layer();
}

std::optional<kesto_ui::a11y::AccessNode> ChannelAvatar::accessibility() const
{
    std::optional<std::string> name;
    if (!initials_.empty()) name = initials_;
    return kesto_ui::a11y::AccessNode::with_optional_name(kesto_ui::a11y::Role::Image, std::move(name), bounds_);
}

} // namespace ambro::widgets::channel_avatar
