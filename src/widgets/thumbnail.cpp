/*
 * Draws a video thumbnail in layers: the picture or a seeded placeholder, then a badge, then the
 * progress bar, and the outline over them. The placeholder goes into a kept picture, so its
 * outline is drawn inside that when neither a picture nor progress covers the edge, and at the end
 * otherwise. Layout must have set bounds_ before draw.
 */
#include "widgets/thumbnail.hpp"

#include "widgets/leaf_layout.hpp"
#include "widgets/placeholder_art.hpp"

#include <base/fnv.hpp>
#include <kesto_ui/images/image_cover.hpp>
#include <kesto_ui/paint/scene.hpp>
#include <kesto_ui/text/format.hpp>
#include <kesto_ui/widgets/labels.hpp>

#include <algorithm>

namespace ambro::widgets::thumbnail {

using kesto_ui::Circle;
using kesto_ui::Color;
using kesto_ui::Path;
using kesto_ui::Point;
using kesto_ui::RoundedRect;

// The key hashes seed_, the member, since the parameter has been moved from; seed_ must therefore
// stay declared before art_key_. draw flips the two lowest bits for large_glyph and a kept
// outline, so the variants of one seed get four different keys.
Thumbnail::Thumbnail(std::string seed, std::uint32_t duration)
    : seed_(std::move(seed)), art_key_(base::fnv1a_64("thumbnail art " + seed_)), duration_(duration)
{
}

Thumbnail Thumbnail::with_image(const Images& images, std::string url) &&
{
    picture_.ask(images, std::move(url));
    return std::move(*this);
}

layout::NodeId Thumbnail::build_layout(layout::Tree& tree, const kesto_ui::widget::LayoutContext&,
                                       kesto_ui::widget::NodeRegistry& registry)
{
    return register_leaf(tree, registry, *this,
                         fixed_leaf_style(layout::Dimension::percent(1.0f), layout::Dimension::points(height)));
}

void Thumbnail::draw(kesto_ui::Scene& scene, const kesto_ui::Affine& transform,
                     kesto_ui::text_render::TextRenderer& text, const kesto_ui::Theme&, kesto_ui::widget::DrawContext&)
{
    const kesto_ui::Rect& b = bounds_;
    double w = b.width();
    double h = b.height();
    if (w <= 0) return;
    RoundedRect outline{b, std::min(std::min(w, h) / 2, 12.0)};
    Color edge = Color::rgb8(255, 255, 255, 20);
    // The outline is drawn over everything; with nothing over its edge it is kept with the art (its
    // box a pixel larger for the outer half of the line).
    bool outline_kept = !picture_.image && !progress;
    if (picture_.image) {
        kesto_ui::image_store::paint_image_cover(scene, transform, b, 12, picture_.image);
    } else {
        // The art depends on the seed and the size alone: a painter that keeps pictures paints it once.
        scene.push_kept(art_key_ ^ std::uint64_t(large_glyph) ^ (std::uint64_t(outline_kept) << 1),
                        outline_kept ? b.inset(-1) : b);
        auto [from, to] = placeholder_art::avatar_colors(seed_);
        scene.fill(outline, kesto_ui::LinearGradient{{b.x0, b.y0}, {b.x1, b.y1}, {{0, from}, {1, to}}});
        // Clips what follows to the rounded outline: the first disc reaches 10 past the right edge
        // (centre 30 inside, radius 40).
        scene.push_layer(outline, 1.0);
        scene.fill(Circle{{b.x1 - 30, b.y0 + 26}, 40}, Color::rgb8(255, 255, 255, 18));
        scene.fill(Circle{{b.x0 + 24, b.y1 - 18}, 52}, Color::rgb8(0, 0, 0, 24));
        Point c{(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2};
        double d = large_glyph ? 36 : 22;
        scene.fill(Circle{c, d}, Color::rgb8(0, 0, 0, 110));
        Path play;
        // With d = 22 the left side lies 5.5 left of the centre and the tip 11 right of it, so the
        // corners average out on the centre.
        play.move_to({c.x - d / 4, c.y - d / 2})
            .line_to({c.x - d / 4, c.y + d / 2})
            .line_to({c.x + d / 2, c.y})
            .close();
        scene.fill(play, kesto_ui::white);
        scene.pop_layer();
        // Drawn after the clip has ended, which would cut off the outer half of the line.
        if (outline_kept) scene.stroke(outline, edge, 1);
        scene.pop_layer();
    }
    kesto_ui::widget::BadgeSpec badge{kesto_ui::white, b.x1 - 8, b.y1 - 26, 11, true};
    // An unknown length (0) has no badge: "0:00" would read as an empty video.
    if (live)
        kesto_ui::widget::paint_badge(scene, text, "LIVE", Color{0.8f, 0, 0, 1}, badge);
    else if (duration_ != 0)
        kesto_ui::widget::paint_badge(scene, text, kesto_ui::format::timecode(duration_), Color::rgb8(0, 0, 0, 200),
                                      badge);
    if (progress) {
        // Out of range values are held at the ends, so the bar stays within the box.
        double p = std::clamp(double(*progress), 0.0, 1.0);
        scene.fill(RoundedRect{{b.x0, b.y1 - 4, b.x1, b.y1}, 0}, Color::rgb8(255, 255, 255, 60));
        scene.fill(RoundedRect{{b.x0, b.y1 - 4, b.x0 + w * p, b.y1}, 0}, Color{1.0f, 0.0f, 0.2f, 1});
    }
    if (!outline_kept) scene.stroke(outline, edge, 1);
}

} // namespace ambro::widgets::thumbnail
