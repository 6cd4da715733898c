// The window's frame painter: a frame painted only where it changed (a scroll's pixels moved and the
// uncovered strip painted, changed widgets painted again) equals the same frame painted whole.
#include "kesto_ui/widgets/flex.hpp"
#include "kesto_ui/widgets/frame_painter.hpp"
#include "kesto_ui/widgets/layout_functions.hpp"
#include "kesto_ui/widgets/scrollable.hpp"
#include "kesto_ui/widgets/text.hpp"

#include "widget_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kesto_ui::launch {
namespace {

using widget::flex::Flex;
using widget::flex::Length;

constexpr float width = 480;
constexpr float height = 360;

SharedImage checker()
{
    auto image = std::make_shared<Image>(make_image(64, 36).value());
    for (std::uint32_t y = 0; y < image->height; ++y)
        for (std::uint32_t x = 0; x < image->width; ++x)
            image->argb[std::size_t(y) * image->width + x] = ((x / 4 + y / 4) % 2) ? 0xff3080c0u : 0xffe0e0e0u;
    return image;
}

// A card-like leaf: a scaled picture in a rounded clip, art of its own kept as a picture, a caption,
// and a colour that can change.
class Swatch final : public widget::Widget {
public:
    Swatch(SharedImage picture, int index)
        : picture_(std::move(picture)), caption_(fmt::format("Card {}", index)), art_(std::uint64_t(index) + 1),
          tint_(float(index % 7) / 7)
    {
    }

    void recolour()
    {
        shade_ = 1 - shade_;
        dirty_ = true;
    }

    std::string_view type_name() const override { return "kesto_ui::testing::Swatch"; }
    std::string_view name() const override { return "Swatch"; }
    layout::NodeId build_layout(layout::Tree& tree, const widget::LayoutContext&,
                                widget::NodeRegistry& registry) override
    {
        layout::Style style;
        style.width = layout::Dimension::percent(1.0f);
        style.height = layout::Dimension::points(70);
        auto node = widget::new_leaf_node(tree, style);
        registry.insert(node, *this);
        return node;
    }
    void apply_layout(const layout::Tree& tree, layout::NodeId node, double x, double y) override
    {
        Rect next = widget::node_rect(tree, node, x, y);
        if (next != bounds_) dirty_ = true;
        bounds_ = next;
    }
    void draw(Scene& scene, const Affine& transform, text_render::TextRenderer& text, const Theme& theme,
              widget::DrawContext&) override
    {
        const Rect& b = bounds_;
        scene.fill(RoundedRect{b, 10}, Color{0.2f, 0.2f + 0.5f * float(shade_), 0.3f, 1}, transform);
        Rect frame{b.x0 + 8, b.y0 + 7, b.x0 + 8 + 100, b.y0 + 7 + 56.25};
        scene.push_layer(RoundedRect{frame, 8}, 1, transform);
        scene.draw_image(picture_, transform.then_after(Affine{100.0 / 64, 0, 0, 56.25 / 36, frame.x0, frame.y0}));
        scene.pop_layer();
        Rect art{b.x1 - 64, b.y0 + 8, b.x1 - 10, b.y0 + 62};
        scene.push_kept(art_, art, transform);
        scene.fill(RoundedRect{art, 9},
                   LinearGradient{{art.x0, art.y0}, {art.x1, art.y1}, {{0, Color{tint_, 0.3f, 0.6f, 1}}, {1, white}}},
                   transform);
        scene.fill(Circle{{art.x0 + 27, art.y0 + 27}, 13}, Color{0, 0, 0, 0.4f}, transform);
        scene.pop_layer();
        text.draw_text(scene, caption_, {b.x0 + 120, b.y0 + 20}, 15, theme.primary_text, transform);
    }
    Rect bounds() const override { return bounds_; }
    bool needs_redraw() const override { return dirty_; }
    void mark_drawn() override { dirty_ = false; }

private:
    SharedImage picture_;
    std::string caption_;
    std::uint64_t art_;
    float tint_;
    Rect bounds_;
    int shade_ = 0;
    bool dirty_ = true;
};

struct Page {
    std::vector<Swatch*> swatches;
    widget::WidgetBox root;
};

// With `overlay`, a panel is drawn over the scrolled cards, as a dialog over its scrim is. With
// `own_pictures`, each card shows a picture of its own, as thumbnails are.
Page page(bool overlay = false, bool own_pictures = false)
{
    Page page;
    auto picture = checker();
    Flex column = Flex::column();
    column.width = Length::fill();
    column.gap = 8;
    column.padding = {12, 12, 12, 12};
    for (int i = 0; i < 40; ++i) {
        auto swatch = std::make_unique<Swatch>(own_pictures ? checker() : picture, i);
        page.swatches.push_back(swatch.get());
        column = std::move(column).with_boxed_child(std::move(swatch));
    }
    auto scroll = widget::scrollable::Scrollable::with_child(std::move(column));
    Flex header = Flex::row().with_child(widget::text::Text("A header that does not scroll").with_size(18));
    header.height = Length::points(40);
    Flex whole = Flex::column().with_child(std::move(header)).with_child(std::move(scroll));
    whole.width = Length::fill();
    whole.height = Length::fill();
    if (overlay) {
        Flex panel = Flex::column();
        panel.width = Length::points(200);
        panel.height = Length::points(90);
        panel.surface = surface::Surface{true, 2, Color{1, 1, 1, 1}, 12, true, Color{0.9f, 0.4f, 0.1f, 1}};
        Flex layer = Flex::column().with_child(std::move(panel));
        layer.overlay = true;
        layer.align_items = widget::flex::FlexAlign::Center;
        layer.padding = {0, 120, 0, 0};
        layer.surface = surface::Surface{false, 0, {}, 0, true, Color{0, 0, 0, 0.5f}};
        whole = std::move(whole).with_child(std::move(layer));
    }
    page.root = std::make_unique<Flex>(std::move(whole));
    return page;
}

std::string first_difference(const Image& a, const Image& b)
{
    for (std::uint32_t y = 0; y < a.height; ++y)
        for (std::uint32_t x = 0; x < a.width; ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return fmt::format("({}, {}): {:08x} != {:08x}", x, y, a.pixel(x, y), b.pixel(x, y));
    return "";
}

// A buffer borrowed from a window: rows padded past the frame's width, the padding never painted.
struct Borrowed {
    static constexpr std::size_t padding = 13;
    static constexpr std::uint32_t untouched = 0x5a5a5a5au;
    std::vector<std::uint32_t> words =
        std::vector<std::uint32_t>((std::size_t(width) + padding) * std::size_t(height), untouched);
    PixelView view{words.data(), std::uint32_t(width), std::uint32_t(height), std::size_t(width) + padding};

    Image copy() const
    {
        Image image = make_image(view.width, view.height).value();
        for (std::uint32_t y = 0; y < view.height; ++y)
            std::copy_n(view.row(y), view.width, image.argb.begin() + std::ptrdiff_t(y) * view.width);
        return image;
    }
    bool padding_untouched() const
    {
        for (std::uint32_t y = 0; y < view.height; ++y)
            if (!std::all_of(view.row(y) + view.width, view.row(y) + view.stride,
                             [](std::uint32_t w) { return w == untouched; }))
                return false;
        return true;
    }
};

// A display that keeps the window's pixels, as an X server does: it moves the rows a paint reports
// moved within its own copy, then takes the rectangles painted over them from the window's buffer.
struct KeptDisplay {
    Image pixels = make_image(std::uint32_t(width), std::uint32_t(height)).value();

    void show(const PaintReport& painted, PixelView buffer)
    {
        for (const MovedRows& moved : painted.moved) {
            auto x0 = std::ptrdiff_t(moved.area.x0), x1 = std::ptrdiff_t(moved.area.x1);
            int y0 = int(moved.area.y0), y1 = int(moved.area.y1), dy = moved.dy;
            auto row = [&](int y) { return pixels.argb.begin() + std::ptrdiff_t(y) * std::ptrdiff_t(pixels.width); };
            if (dy > 0) {
                for (int y = y0; y + dy < y1; ++y) std::copy(row(y + dy) + x0, row(y + dy) + x1, row(y) + x0);
            } else {
                for (int y = y1 - 1; y + dy >= y0; --y) std::copy(row(y + dy) + x0, row(y + dy) + x1, row(y) + x0);
            }
        }
        for (const Rect& r : painted.changed) {
            for (auto y = std::uint32_t(r.y0); y < std::uint32_t(r.y1); ++y)
                std::copy(buffer.row(y) + std::size_t(r.x0), buffer.row(y) + std::size_t(r.x1),
                          pixels.argb.begin() + std::ptrdiff_t(y) * std::ptrdiff_t(pixels.width) +
                              std::ptrdiff_t(r.x0));
        }
    }
};

enum class Target { Own, Borrowed, BorrowedMovedOnDisplay };

void paints_where_changed_equal_whole_repaints(Target target, bool overlay = false)
{
    bool into_borrowed = target != Target::Own;
    bool on_display = target == Target::BorrowedMovedOnDisplay;
    struct Step {
        std::string what;
        double wheel = 0;
        // Recoloured before the wheel turns, after it, or not at all.
        std::optional<std::size_t> before, after;
        bool strip_only = false;
    };
    const std::vector<Step> steps{
        {"down", -1, {}, {}, true},
        {"down again", -1, {}, {}, true},
        {"down a fraction", -0.37, {}, {}, false},
        {"up", 2, {}, {}, true},
        {"a card changes, then the page moves", -1, 3, {}, false},
        {"the page moves, then a card changes", -1, {}, 6, false},
        {"a card changes alone", 0, 5, {}, false},
        {"down to the end", -40, {}, {}, false},
        {"past the end", -1, {}, {}, false},
    };
    Page p = page(overlay);
    testing::LaidOut frame;
    frame.lay_out(*p.root, width, height);
    FramePainter painter;
    Borrowed borrowed;
    if (into_borrowed)
        painter.paint_into(borrowed.view, 1.0);
    else
        ASSERT_TRUE(painter.resize(std::uint32_t(width), std::uint32_t(height), 1.0));
    painter.leave_moves_to_display(on_display);
    KeptDisplay display;
    auto first = painter.paint(*p.root, frame.text, frame.theme);
    ASSERT_TRUE(first);
    display.show(*first, painter.target());
    const InputEvent at_page = PointerMoved{{200, 200}};
    frame.send(*p.root, at_page);
    for (const Step& step : steps) {
        if (step.before) p.swatches[*step.before]->recolour();
        if (step.wheel != 0) frame.send(*p.root, WheelScrolled{0, step.wheel, true});
        if (step.after) p.swatches[*step.after]->recolour();
        auto painted = painter.paint(*p.root, frame.text, frame.theme);
        ASSERT_TRUE(painted) << painted.error();
        if (step.strip_only && !overlay) {
            EXPECT_LT(painted->area, std::uint64_t(width * height / 3)) << step.what;
        }
        display.show(*painted, painter.target());

        FramePainter whole;
        ASSERT_TRUE(whole.resize(std::uint32_t(width), std::uint32_t(height), 1.0));
        ASSERT_TRUE(whole.paint(*p.root, frame.text, frame.theme));
        const Image shown = on_display ? display.pixels : into_borrowed ? borrowed.copy() : painter.pixels();
        EXPECT_EQ(first_difference(shown, whole.pixels()), "") << step.what;
        if (into_borrowed) {
            EXPECT_TRUE(borrowed.padding_untouched()) << step.what;
        }
        // From the first move on, the buffer holds only what was painted since; nothing under a panel
        // is moved.
        EXPECT_EQ(painter.holds_whole_frame(), !on_display || overlay) << step.what;
        if (overlay) {
            EXPECT_TRUE(painted->moved.empty()) << step.what;
        }
    }
    if (!on_display) return;
    // It is whole again once painted whole, as the window paints it before showing all of it.
    painter.invalidate();
    auto again = painter.paint(*p.root, frame.text, frame.theme);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->whole);
    EXPECT_TRUE(painter.holds_whole_frame());
    FramePainter whole;
    ASSERT_TRUE(whole.resize(std::uint32_t(width), std::uint32_t(height), 1.0));
    ASSERT_TRUE(whole.paint(*p.root, frame.text, frame.theme));
    EXPECT_EQ(first_difference(borrowed.copy(), whole.pixels()), "");
}

TEST(FramePainter, FramesPaintedWhereTheyChangedEqualWholeRepaints)
{
    paints_where_changed_equal_whole_repaints(Target::Own);
}

TEST(FramePainter, FramesPaintedIntoABorrowedBufferEqualWholeRepaints)
{
    paints_where_changed_equal_whole_repaints(Target::Borrowed);
}

// The display moves the scrolled rows from the pixels it keeps; what it shows after each frame is the
// frame painted whole.
TEST(FramePainter, FramesShownByADisplayThatMovesRowsItselfEqualWholeRepaints)
{
    paints_where_changed_equal_whole_repaints(Target::BorrowedMovedOnDisplay);
}

// A panel drawn over the page stays where it is while the page scrolls beneath it.
TEST(FramePainter, APanelOverTheScrolledPageIsNotMovedWithIt)
{
    for (Target target : {Target::Own, Target::BorrowedMovedOnDisplay}) {
        SCOPED_TRACE(target == Target::Own ? "own buffer" : "moved on the display");
        paints_where_changed_equal_whole_repaints(target, true);
    }
}

TEST(FramePainter, AnUnchangedFramePaintsNothing)
{
    Page p = page();
    testing::LaidOut frame;
    frame.lay_out(*p.root, width, height);
    FramePainter painter;
    ASSERT_TRUE(painter.resize(std::uint32_t(width), std::uint32_t(height), 1.0));
    auto first = painter.paint(*p.root, frame.text, frame.theme);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->area, std::uint64_t(width * height));
    EXPECT_FALSE(painter.needs_paint(*p.root));
    auto again = painter.paint(*p.root, frame.text, frame.theme);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->area, 0u);
    EXPECT_TRUE(again->changed.empty());
}

// The pictures of the cards a scroll brings in are made while the window waits: the steps that show
// them make none, and show what a whole paint shows. Painting ahead touches no pixel of the frame.
TEST(FramePainter, PicturesTheNextStepsShowArePaintedAhead)
{
    for (bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "painted ahead" : "painted as shown");
        Page p = page(false, true);
        testing::LaidOut frame;
        frame.lay_out(*p.root, width, height);
        FramePainter painter;
        ASSERT_TRUE(painter.resize(std::uint32_t(width), std::uint32_t(height), 1.0));
        ASSERT_TRUE(painter.paint(*p.root, frame.text, frame.theme));
        frame.send(*p.root, PointerMoved{{200, 200}});
        std::uint64_t made_by_steps = 0, made_ahead = 0;
        // Down past several new cards, then back up past the first ones, which were shown before.
        std::vector<double> wheel(14, -1.0);
        wheel.insert(wheel.end(), 16, 1.0);
        for (std::size_t i = 0; i < wheel.size(); ++i) {
            if (ahead) {
                Image before = painter.pixels();
                for (int calls = 0;; ++calls) {
                    ASSERT_LT(calls, 50) << "step " << i;
                    auto made = painter.paint_ahead(*p.root, frame.text, frame.theme);
                    ASSERT_TRUE(made) << made.error();
                    if (!*made) break;
                    ++made_ahead;
                }
                EXPECT_EQ(first_difference(painter.pixels(), before), "") << "step " << i;
            }
            frame.send(*p.root, WheelScrolled{0, wheel[i], true});
            auto painted = painter.paint(*p.root, frame.text, frame.theme);
            ASSERT_TRUE(painted) << painted.error();
            made_by_steps += painted->pictures_made;
            if (ahead) {
                EXPECT_EQ(painted->pictures_made, 0u) << "step " << i;
            }
            FramePainter whole;
            ASSERT_TRUE(whole.resize(std::uint32_t(width), std::uint32_t(height), 1.0));
            ASSERT_TRUE(whole.paint(*p.root, frame.text, frame.theme));
            EXPECT_EQ(first_difference(painter.pixels(), whole.pixels()), "") << "step " << i;
        }
        // Each new card brings its art and its picture at the drawn size.
        EXPECT_GE(ahead ? made_ahead : made_by_steps, 8u);
    }
}

} // namespace
} // namespace kesto_ui::launch
