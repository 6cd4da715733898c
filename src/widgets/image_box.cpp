/*
 * Lays out a full-width box and paints its picture, or a gradient derived from the seed while
 * there is none. The picture may come with the constructor, from the store's cache or from a later
 * sync in the base class; drawing only looks at whether one is there.
 */
#include "widgets/image_box.hpp"

#include "widgets/leaf_layout.hpp"
#include "widgets/placeholder_art.hpp"

#include <kesto_ui/images/image_cover.hpp>
#include <kesto_ui/paint/scene.hpp>

namespace ambro::widgets::image_box {

ImageBox::ImageBox(std::string seed, kesto_ui::SharedImage initial, float height, double radius)
    : seed_(std::move(seed)), height_(height), radius_(radius)
{
    // An initial picture wins: `ask` then skips the cache and the slot never waits for its
    // address.
    picture_.image = std::move(initial);
}

ImageBox ImageBox::with_image(const Images& images, std::string url) &&
{
    picture_.ask(images, std::move(url));
    return std::move(*this);
}

layout::NodeId ImageBox::build_layout(layout::Tree& tree, const kesto_ui::widget::LayoutContext&,
                                      kesto_ui::widget::NodeRegistry& registry)
{
    return register_leaf(tree, registry, *this,
                         fixed_leaf_style(layout::Dimension::percent(1.0f), layout::Dimension::points(height_)));
}

void ImageBox::draw(kesto_ui::Scene& scene, const kesto_ui::Affine& transform, kesto_ui::text_render::TextRenderer&,
                    const kesto_ui::Theme&, kesto_ui::widget::DrawContext&)
{
    const kesto_ui::Rect& b = bounds_;
    if (b.width() <= 0 || b.height() <= 0) return;
    if (picture_.image) {
        kesto_ui::image_store::paint_image_cover(scene, transform, b, radius_, picture_.image);
        return;
    }
    kesto_ui::RoundedRect shape{b, radius_};
    // The same seed gives the same colours, so the placeholder stays the same across rebuilds.
    auto [from, to] = placeholder_art::avatar_colors(seed_);
    scene.fill(shape, kesto_ui::LinearGradient{{b.x0, b.y0}, {b.x1, b.y1}, {{0, from}, {1, to}}});
    scene.fill(shape, kesto_ui::Color::rgb8(0, 0, 0, 30));
}

} // namespace ambro::widgets::image_box
