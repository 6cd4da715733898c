/*
 * Draws a small sample tree into an off-screen frame and compares the result with a stored
 * picture. A second test removes the header and demands a clear difference, which guards the first
 * against a comparison too lenient to notice anything. Both take the tree from one function and
 * use the same size and theme, so a change to the tree or the placeholder also changes what the
 * stored picture has to show.
 */
#include "kesto_ui/paint/image.hpp"
#include "kesto_ui/paint/surface.hpp"
#include "kesto_ui/text/format.hpp"
#include "kesto_ui/widgets/flex.hpp"
#include "kesto_ui/widgets/icon.hpp"
#include "kesto_ui/widgets/labels.hpp"
#include "kesto_ui/widgets/layout_functions.hpp"
#include "kesto_ui/window/shot_frame.hpp"

#include "test_support/picture_reference.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace kesto_ui {
namespace {

using widget::flex::Flex;
using widget::flex::Length;

// A thumbnail-like placeholder: gradient, highlight circles, a play glyph in a clip layer and a
// duration badge.
class Placeholder final : public widget::Widget {
public:
    std::string_view type_name() const override { return "kesto_ui::tests::Placeholder"; }
    std::string_view name() const override { return "Placeholder"; }
    layout::NodeId build_layout(layout::Tree& tree, const widget::LayoutContext&,
                                widget::NodeRegistry& registry) override
    {
        layout::Style style;
        style.width = layout::Dimension::points(160);
        style.height = layout::Dimension::points(90);
        // The row must not squeeze the placeholder when the text beside it needs room, so it stays
        // 160 px wide.
        style.shrink = 0;
        auto node = widget::new_leaf_node(tree, style);
        // Ties the layout node to this widget, which therefore must not move while the registry is
        // in use.
        registry.insert(node, *this);
        return node;
    }
    void apply_layout(const layout::Tree& tree, layout::NodeId node, double x, double y) override
    {
        // Drawing works from these bounds alone, so layout has to be applied before draw.
        bounds_ = widget::node_rect(tree, node, x, y);
    }
    void draw(Scene& scene, const Affine&, text_render::TextRenderer& text, const Theme&, widget::DrawContext&) override
    {
        RoundedRect outline{bounds_, 12};
        scene.fill(outline, LinearGradient{{bounds_.x0, bounds_.y0},
                                           {bounds_.x1, bounds_.y1},
                                           {{0, Color::rgb8(0x3b, 0x6e, 0xc4)}, {1, Color::rgb8(0x2a, 0x1f, 0x5c)}}});
        // The clip is needed for the highlight: its centre is 30 px from the right edge and 26 px
        // below the top, so with radius 40 it would spill 10 px to the right and 14 px above.
        scene.push_layer(outline, 1.0);
        scene.fill(Circle{{bounds_.x1 - 30, bounds_.y0 + 26}, 40}, white.with_alpha(18 / 255.0f));
        double cx = (bounds_.x0 + bounds_.x1) / 2;
        double cy = (bounds_.y0 + bounds_.y1) / 2;
        scene.fill(Circle{{cx, cy}, 22}, black.with_alpha(110 / 255.0f));
        // The corners lie at -5.5, -5.5 and +11 from the centre, which sum to 0, so the triangle's
        // centre of mass sits in the middle of the circle.
        scene.fill(Path{}.move_to({cx - 5.5, cy - 11}).line_to({cx - 5.5, cy + 11}).line_to({cx + 11, cy}).close(),
                   white);
        scene.pop_layer();
        // 3723 seconds are 1 hour, 2 minutes and 3 seconds, so the badge shows a time with hours.
        // Badge and outline come after the layer is popped, so the clip does not cut the outer
        // half of the stroke.
        widget::paint_badge(scene, text, format::timecode(3723), black.with_alpha(200 / 255.0f),
                            widget::BadgeSpec{white, bounds_.x1 - 8, bounds_.y1 - 26, 11, true});
        scene.stroke(outline, white.with_alpha(20 / 255.0f), 1);
    }
    Rect bounds() const override { return bounds_; }

private:
    Rect bounds_;
};

// Builds the tree from the inside out, since each part is moved into its parent and can't be
// changed through its old name afterwards. The header must stay the first child of the root,
// because the second test replaces it by index.
Flex sample_tree(const Theme& theme)
{
    Flex header = Flex::row()
                      .with_child(widget::icon::IconWidget(27, 22, theme.accent))
                      .with_child(widget::text_label("Ambro kit", 18))
                      .with_child(widget::icon::IconWidget(57, 16, theme.secondary_text));
    header.gap = 10;

    Flex chip = Flex::row()
                    .with_child(widget::icon::IconWidget(62, 16, theme.primary_text))
                    .with_child(widget::text_label(format::compact_count(1250), 13));
    chip.gap = theme.pill_gap;
    chip.padding = {theme.pill_padding, 8, theme.pill_padding, 8};
    chip.surface = surface::control_surface(theme);

    Flex meta = Flex::column()
                    .with_child(widget::text_label("Rounded surfaces, text and icons", 13))
                    .with_child(widget::text_label(
                        fmt::format("{} views • {}", format::compact_count(842000), format::relative(3 * 86400)), 12,
                        theme.secondary_text))
                    .with_child(std::move(chip));
    meta.gap = 6;
    // The text column takes the width left in the card: at 420 px, less 32 of padding, 160 for the
    // placeholder and a gap of 12, that is 216.
    meta.grow = 1;

    Flex card = Flex::row().with_child(Placeholder{}).with_child(std::move(meta));
    card.gap = 12;
    card.align_items = widget::flex::FlexAlign::Start;

    Flex root = Flex::column().with_padding(16).with_child(std::move(header)).with_child(std::move(card));
    root.gap = 14;
    root.width = Length::fill();
    root.height = Length::fill();
    root.surface = surface::panel_surface(theme);
    return root;
}

TEST(Picture, SmallTreeMatchesTheReference)
{
    const std::string reference = std::string(KESTO_UI_FIXTURES) + "/small_tree_dark.png";
    Theme theme = Theme::dark();
    Flex root = sample_tree(theme);
    // The frame has to keep the size and theme the stored picture was made with. Layout follows
    // sync, and draw needs the bounds from layout.
    launch::ShotFrame frame(420, 170, theme);
    frame.sync(root);
    ASSERT_TRUE(frame.layout(root).has_value());
    frame.draw(root);
    auto actual = frame.render();
    ASSERT_TRUE(actual) << actual.error();

    EXPECT_TRUE(test_support::matches_reference_picture(*actual, reference));
}

TEST(Picture, ComparisonNoticesAMissingElement)
{
    Theme theme = Theme::dark();
    auto render = [&](bool with_header) {
        Flex root = sample_tree(theme);
        // An empty row takes the header's place, so the root keeps two children and its gap, but
        // the icons and the title are gone.
        if (!with_header) root.children_mut()[0] = std::make_unique<Flex>(Flex::row());
        launch::ShotFrame frame(420, 170, theme);
        EXPECT_TRUE(frame.layout(root).has_value());
        frame.draw(root);
        return *frame.render();
    };
    test_support::PictureDifference diff = test_support::compare_pictures(render(true), render(false));
    // The header covers a small part of the picture, so the bar is low: a share of more than 4 in
    // 1000 must be far off.
    EXPECT_GT(diff.share_far_off, 0.004);
}

} // namespace
} // namespace kesto_ui
