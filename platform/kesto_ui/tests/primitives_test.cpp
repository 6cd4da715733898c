/*
 * Checks the small widgets and paint helpers by the exact operations they record in a Scene and by
 * the sizes they measure. Operations are read back by index and type, so their number and order
 * are part of what is tested. Widgets are laid out in a LaidOut frame before they are drawn, while
 * badges, covers, avatars and toggles are painted straight into a given rectangle. Most text
 * expectations are measured with the same renderer rather than written as constants, so they
 * follow the font in use.
 */
#include "kesto_ui/images/image_cover.hpp"
#include "kesto_ui/widgets/avatar.hpp"
#include "kesto_ui/widgets/icon.hpp"
#include "kesto_ui/widgets/labels.hpp"
#include "kesto_ui/widgets/layout_functions.hpp"
#include "kesto_ui/widgets/text.hpp"
#include "kesto_ui/widgets/toggle.hpp"

#include "widget_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kesto_ui::widget {
namespace {

using flex::Flex;
using kesto_ui::testing::LaidOut;

TEST(Badge, PlateFitsTheMeasuredTextWithPadding)
{
    text_render::TextRenderer text;
    double w = text.measure("12:34", 11).width;
    // The same x of 200 is the plate's left edge in the first pass and its right edge in the
    // second.
    for (bool right : {false, true}) {
        Scene scene;
        paint_badge(scene, text, "12:34", Color{0, 0, 0, 0.8f}, BadgeSpec{white, 200, 50, 11, right});
        ASSERT_EQ(scene.ops().size(), 2u);
        // The plate is the text plus 6 on each side. For a text 30 wide, a right-aligned plate
        // runs from 158 to 200 and its label starts at 164.
        double left = right ? 200 - (w + 12) : 200;
        const auto& plate = std::get<RoundedRect>(std::get<FillOp>(scene.ops()[0]).shape);
        EXPECT_DOUBLE_EQ(plate.rect.x0, left);
        EXPECT_DOUBLE_EQ(plate.rect.x1, left + w + 12);
        EXPECT_EQ(plate.rect.y0, 50);
        EXPECT_EQ(plate.rect.y1, 67); // size + 6
        EXPECT_EQ(plate.radius, 4);
        const auto& label = std::get<TextOp>(scene.ops()[1]);
        EXPECT_DOUBLE_EQ(label.origin.x, left + 6);
        // Half of the 6 extra units of height lie above the text: 50 + 3.
        EXPECT_EQ(label.origin.y, 53);
        EXPECT_EQ(label.color, white);
    }
}

TEST(Labels, ColourIsTheOnlyOptionalPart)
{
    auto plain = text_label("Home", 13);
    auto coloured = text_label("Home", 13, Color{1, 0, 0, 1});
    EXPECT_FALSE(plain.color());
    EXPECT_EQ(coloured.color(), (Color{1, 0, 0, 1}));
    // Two labels of different colour have equal styles, because the colour is kept outside the
    // style.
    EXPECT_EQ(plain.style(), coloured.style());
    EXPECT_EQ(plain.style().size, 13);
    // This moves from `plain`, so the drawing check below builds a label of its own.
    EXPECT_EQ(text_with_id(std::move(plain), "title").id(), "title");

    // Drawn without a colour, a label takes the theme's primary text colour.
    LaidOut frame;
    auto label = text_label("Home", 13);
    frame.lay_out(label, 300, 100);
    Scene scene = frame.draw(label);
    ASSERT_EQ(scene.ops().size(), 1u);
    EXPECT_EQ(std::get<TextOp>(scene.ops()[0]).color, frame.theme.primary_text);
}

TEST(LayoutFunctions, NodeRectOffsetsTheComputedBox)
{
    layout::Tree tree;
    layout::Style leaf;
    leaf.width = layout::Dimension::points(100);
    leaf.height = layout::Dimension::points(50);
    auto child = new_leaf_node(tree, leaf);
    layout::Style parent;
    parent.padding = {10, 20, 0, 0};
    parent.align_items = layout::Align::Start;
    std::vector<layout::NodeId> children{child};
    auto root = tree.new_node(parent, children);
    ASSERT_TRUE(root);
    ASSERT_TRUE(tree.compute(*root, {layout::AvailableSpace::definite(400), layout::AvailableSpace::definite(400)}));
    // The offset passed in and the parent's padding add up: x is 5 + 10 = 15 and y is 5 + 20 = 25,
    // and the 100 by 50 size then gives the far corner (115, 75).
    EXPECT_EQ(node_rect(tree, child, 5, 5), (Rect{15, 25, 115, 75}));
    EXPECT_EQ(node_layout(tree, child).size.width, 100);
}

TEST(TextWidget, WrapsToTheWidthItIsGiven)
{
    std::string words = "Lorem ipsum dolor sit amet, consectetur adipiscing elit";
    Flex narrow = Flex::column().with_child(text_label(words, 14));
    narrow.width = flex::Length::points(120);
    LaidOut frame;
    frame.lay_out(narrow, 400, 400);
    Rect box = narrow.children()[0]->bounds();
    EXPECT_LE(box.width(), 120);
    double one_line = frame.text.measure_style(words, TextStyle{.size = 14, .line_height = 1.2}).height;
    EXPECT_GT(box.height(), 3 * one_line);

    // Min-content is the longest word; max-content is one line.
    text::Text label = text_label(words, 14);
    Size min = label.measure(std::nullopt, layout::AvailableSpace::min_content(), frame.text);
    Size max = label.measure(std::nullopt, layout::AvailableSpace::max_content(), frame.text);
    EXPECT_GE(min.width, frame.text.measure("consectetur", 14).width - 0.5);
    // Anything at or above this width would mean that two words were kept together.
    EXPECT_LT(min.width, frame.text.measure("consectetur adipiscing", 14).width);
    EXPECT_NEAR(max.height, one_line, 0.5);
    // A known width is returned as it is, whatever the available space says.
    EXPECT_EQ(label.measure(300.0f, layout::AvailableSpace::max_content(), frame.text).width, 300);
}

TEST(TextWidget, BreakingWordsKeepsALongWordInsideItsBox)
{
    const std::string link = "https://example.invalid/" + std::string(120, 'w');
    TextStyle style{.size = 14, .line_height = 1.2};
    TextStyle breaking = style;
    breaking.break_words = true;
    LaidOut frame;
    // A limit of 0 leaves no room at all, so the width that comes back is that of the widest piece
    // that cannot be broken.
    EXPECT_GT(frame.text.measure_style(link, style, 0.0).width, 600) << "one word: min-content is all of it";
    Size min = frame.text.measure_style(link, breaking, 0.0);
    EXPECT_LT(min.width, 2 * frame.text.measure("w", 14).width) << "min-content is a character or two";

    Flex narrow = Flex::column().with_child(text::Text(link).with_style(breaking));
    narrow.width = flex::Length::points(120);
    frame.lay_out(narrow, 400, 400);
    Rect box = narrow.children()[0]->bounds();
    EXPECT_LE(box.width(), 120);
    EXPECT_GT(box.height(), 5 * frame.text.measure_style("w", breaking).height);

    // Words that fit still break only between words, and combining marks stay with their letter.
    const std::string words = "Cafe\u0301 cafe\u0301 cafe\u0301";
    // With 200 to fill, each of these words fits on a line, so allowing breaks inside words must
    // not change the size.
    EXPECT_EQ(frame.text.measure_style(words, breaking, 200.0), frame.text.measure_style(words, style, 200.0));
    // If the combining mark could be split from its letter, a limit of 0 would put it on a second
    // line and roughly double the height.
    EXPECT_NEAR(frame.text.measure_style("e\u0301", breaking, 0.0).height,
                frame.text.measure_style("e", breaking, 0.0).height, 0.5);
}

TEST(TextWidget, AWordWiderThanItsParentBreaksInsideIt)
{
    std::string word(300, 'W');
    // The second label shares the narrow parent, to show that text which fits is not broken as
    // well.
    Flex narrow = Flex::column().with_child(text_label(word, 14)).with_child(text_label("short words here", 14));
    narrow.width = flex::Length::points(120);
    LaidOut frame;
    frame.lay_out(narrow, 400, 400);
    Rect box = narrow.children()[0]->bounds();
    EXPECT_LE(box.width(), 120);
    double one_line = frame.text.measure_style("W", TextStyle{.size = 14}).height;
    EXPECT_GT(box.height(), 10 * one_line);
    EXPECT_NEAR(narrow.children()[1]->bounds().height(), one_line, 0.5) << "short words keep one line";
    // Min-content stays the longest word.
    text::Text label = text_label(word + " x", 14);
    // The added "x" makes a second, shorter word, so the result has to be the longest word. It
    // stays unbroken here although the layout above did break it.
    EXPECT_GE(label.measure(std::nullopt, layout::AvailableSpace::min_content(), frame.text).width,
              frame.text.measure(word, 14).width - 0.5);
}

TEST(IconWidget, DrawsItsGlyphCentredAndNothingForUnknownCodes)
{
    LaidOut frame;
    Flex row = Flex::row().with_child(icon::IconWidget(27, 24, white)).with_child(icon::IconWidget(200, 24, white));
    frame.lay_out(row, 300, 100);
    EXPECT_EQ(row.children()[0]->bounds(), (Rect{0, 0, 24, 24}));
    Scene scene = frame.draw(row);
    // Two icons were laid out but one operation is recorded: code 200 adds nothing, not even an
    // empty text.
    ASSERT_EQ(scene.ops().size(), 1u);
    const auto& glyph = std::get<TextOp>(scene.ops()[0]);
    EXPECT_EQ(*glyph.text, "\xEF\x8B\x9C"); // U+F2DC, the home glyph
    EXPECT_EQ(glyph.style.family, FontFamily::Icons);
    EXPECT_EQ(glyph.style.size, 24);

    // Built, an icon announces its glyph: readied while the window idles, its first draw lays out nothing.
    LaidOut fresh;
    icon::IconWidget home(27, 18, white);
    fresh.lay_out(home, 100, 100);
    ASSERT_TRUE(fresh.text.warm_pending());
    while (fresh.text.warm_next()) {
    }
    // Counted once the warming has run dry, so an equal count after the draw shows that the glyph
    // came from the cache.
    std::size_t cached = fresh.text.cached_texts();
    EXPECT_EQ(fresh.draw(home).ops().size(), 1u);
    EXPECT_EQ(fresh.text.cached_texts(), cached);
}

} // namespace
} // namespace kesto_ui::widget

namespace kesto_ui {
namespace {

TEST(Color, HslRoundsToWhole255ths)
{
    EXPECT_EQ(color::hsl(0, 1, 0.5), Color::rgb8(255, 0, 0));
    EXPECT_EQ(color::hsl(120, 1, 0.25), Color::rgb8(0, 128, 0)); // 127.5 rounds away from zero
    // Hues outside one turn wrap around: -60 is read as 300, which is magenta, and 600 as 240,
    // which is blue.
    EXPECT_EQ(color::hsl(-60, 1, 0.5), Color::rgb8(255, 0, 255));
    EXPECT_EQ(color::hsl(600, 1, 0.5), Color::rgb8(0, 0, 255));
    EXPECT_EQ(color::hsl(200, 0, 1), Color::rgb8(255, 255, 255));
    // A hue that is not a number counts as 0, so it still gives a usable colour.
    EXPECT_EQ(color::hsl(std::nan(""), 0.5, 0.5), color::hsl(0, 0.5, 0.5));
}

TEST(ImageCover, ScalesToCoverAndClipsToTheRoundedRect)
{
    auto image = std::make_shared<Image>();
    image->width = 200;
    image->height = 100;
    image->argb.assign(200 * 100, 0xff336699u);
    Scene scene;
    image_store::paint_image_cover(scene, Affine{}, Rect{10, 10, 110, 110}, 12, image);
    // The clip layer is pushed, the image drawn and the layer popped, in that order. Without the
    // pop, the clip would also apply to whatever is painted next.
    ASSERT_EQ(scene.ops().size(), 3u);
    EXPECT_EQ(std::get<RoundedRect>(std::get<PushLayerOp>(scene.ops()[0]).clip), (RoundedRect{{10, 10, 110, 110}, 12}));
    // Height decides: scale 1, the 200 wide image centred over 100 columns starts at x = -40.
    const auto& drawn = std::get<ImageOp>(scene.ops()[1]);
    EXPECT_EQ(drawn.transform.apply({0, 0}), (Point{-40, 10}));
    // The image spans x from -40 to 160 and the box from 10 to 110, so 50 columns are cut off on
    // each side.
    EXPECT_EQ(drawn.transform.apply({200, 100}), (Point{160, 110}));
    EXPECT_TRUE(std::holds_alternative<PopLayerOp>(scene.ops()[2]));

    scene.clear();
    // A box of no width, like the missing image below, must record nothing at all, not even a
    // layer without its pop.
    image_store::paint_image_cover(scene, Affine{}, Rect{10, 10, 10, 110}, 12, image);
    image_store::paint_image_cover(scene, Affine{}, Rect{10, 10, 110, 110}, 12, nullptr);
    EXPECT_TRUE(scene.ops().empty());
}

TEST(Avatar, ColoursAreStableAndLegible)
{
    using widget::avatar::Avatar;
    // The cases include an empty string and an initial that takes two bytes in UTF-8, neither of
    // which may fail or give illegible colours.
    for (std::string_view initials : {"AM", "?", "", "ZZ", "\xC3\x89L"}) {
        auto colors = Avatar::color_for_initials(initials);
        EXPECT_EQ(colors, Avatar::color_for_initials(initials));
        EXPECT_GE(color::contrast_ratio(colors.background, colors.text), 4.5) << initials;
    }
    text_render::TextRenderer text;
    Scene scene;
    Avatar::draw_at(scene, text, Rect{0, 0, 40, 30}, "AM", Avatar::color_for_initials("AM"));
    ASSERT_EQ(scene.ops().size(), 2u);
    // The disc is centred in the 40 by 30 box and its radius is half the shorter side, so it stays
    // round and within the box.
    EXPECT_EQ(std::get<Circle>(std::get<FillOp>(scene.ops()[0]).shape), (Circle{{20, 15}, 15}));
    EXPECT_EQ(*std::get<TextOp>(scene.ops()[1]).text, "AM");

    // The widest two initials stay inside the disc at every size an avatar is drawn.
    for (double diameter : {24.0, 36.0, 48.0, 80.0}) {
        Size box = text.measure_style("WW", Avatar::initials_style(diameter));
        EXPECT_LT(box.width, diameter) << diameter;
        EXPECT_LT(box.height, diameter) << diameter;
    }
}

// The two paint calls differ only in their last argument, so the one extra operation is the focus
// mark. The knob's centre is 13 from the right edge (46 - 33), the same as from the top and the
// bottom of the 26 high track.
TEST(Toggle, DescribesItsStateAndMarksFocus)
{
    auto node = widget::toggle::toggle_accessibility(true, false, true, "Autoplay", Rect{0, 0, 46, 26});
    EXPECT_EQ(node.role, a11y::Role::Switch);
    EXPECT_EQ(node.name, "Autoplay");
    EXPECT_EQ(node.checked, true);
    EXPECT_TRUE(node.focusable);
    EXPECT_FALSE(widget::toggle::toggle_accessibility(false, false, false, std::nullopt).focusable);

    Theme theme = Theme::dark();
    Scene plain, focused;
    widget::toggle::Toggle::paint(plain, Affine{}, theme, Rect{0, 0, 46, 26}, true, false, false);
    widget::toggle::Toggle::paint(focused, Affine{}, theme, Rect{0, 0, 46, 26}, true, false, true);
    EXPECT_EQ(focused.ops().size(), plain.ops().size() + 1);
    // The knob sits at the "on" end.
    EXPECT_EQ(std::get<Circle>(std::get<FillOp>(plain.ops()[1]).shape).center, (Point{33, 13}));
}

} // namespace
} // namespace kesto_ui
