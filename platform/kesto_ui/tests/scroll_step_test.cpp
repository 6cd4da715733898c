// A scroll step visits what is in view, not the page, and leaves boxes, hits, pixels, focus order,
// reveal and accessibility as a page placed whole at the same offset has them.
#include "widget_fixture.hpp"

#include "../src/window/focus_order.hpp"

#include "kesto_ui/widgets/frame_painter.hpp"
#include "kesto_ui/widgets/scrollable.hpp"
#include "kesto_ui/widgets/text.hpp"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kesto_ui::widget {
namespace {

using flex::Flex;
using scrollable::Scrollable;
using testing::LaidOut;

constexpr float view_width = 200;
constexpr float view_height = 300;
constexpr float card_height = 40;

// A leaf across the column or cell, a card high unless told otherwise.
layout::NodeId card_node(layout::Tree& tree, NodeRegistry& registry, Widget& card, float height = card_height)
{
    layout::Style style;
    style.width = layout::Dimension::percent(1.0f);
    style.height = layout::Dimension::points(height);
    auto node = new_leaf_node(tree, style);
    registry.insert(node, card);
    return node;
}

// A card that counts every call the page makes on it. Like a card whose picture waits to come into
// reach, it is not inert, but rests while out of reach.
class CountingCard final : public Widget {
public:
    // Painting calls go to `draws` when it is given.
    explicit CountingCard(std::size_t* visits, float height = card_height, std::size_t* draws = nullptr)
        : visits_(visits), draws_(draws ? draws : visits), height_(height)
    {
    }

    void sync(FrameContext&) override { ++*visits_; }
    std::optional<ControlInvocation> take_control_invocation() override
    {
        ++*visits_;
        return std::nullopt;
    }
    bool take_structure_dirty() override
    {
        ++*visits_;
        return false;
    }
    bool needs_animation_frame() const override
    {
        ++*visits_;
        return false;
    }
    std::optional<WakeInstant> next_wake_deadline() const override
    {
        ++*visits_;
        return std::nullopt;
    }
    bool rests_out_of_reach() const override { return true; }
    void handle_event(EventContext&, layout::NodeId) override { ++*visits_; }
    std::uint8_t cursor_shape(double x, double y) const override
    {
        ++*visits_;
        return bounds_.contains(x, y) ? cursor_pointer : no_cursor_preference;
    }

    std::string_view type_name() const override { return "CountingCard"; }
    std::string_view name() const override { return "CountingCard"; }
    layout::NodeId build_layout(layout::Tree& tree, const LayoutContext&, NodeRegistry& registry) override
    {
        ++*visits_;
        return card_node(tree, registry, *this, height_);
    }
    void apply_layout(const layout::Tree& tree, layout::NodeId node, double x, double y) override
    {
        ++*visits_;
        Rect next = node_rect(tree, node, x, y);
        needs_redraw_ = needs_redraw_ || next != bounds_;
        bounds_ = next;
    }
    void draw_with_presence(Scene& scene, const Affine& transform, text_render::TextRenderer& text, const Theme& theme,
                            DrawContext& context, const PresenceContext& presence) override
    {
        ++*draws_;
        Widget::draw_with_presence(scene, transform, text, theme, context, presence);
    }
    void draw(Scene& scene, const Affine&, text_render::TextRenderer&, const Theme&, DrawContext&) override
    {
        ++*draws_;
        scene.fill(RoundedRect{bounds_.inset(2), 4}, Color{0.3f, 0.6f, 0.9f, 1});
    }
    Rect bounds() const override
    {
        ++*visits_;
        return bounds_;
    }
    bool needs_redraw() const override
    {
        ++*visits_;
        return needs_redraw_;
    }
    void mark_drawn() override
    {
        ++*visits_;
        needs_redraw_ = false;
    }
    bool is_layout_dirty() const override
    {
        ++*visits_;
        return bounds_.is_zero();
    }

private:
    std::size_t* visits_;
    std::size_t* draws_;
    float height_;
    Rect bounds_;
    bool needs_redraw_ = true;
};

// A page of `cards` counting cards under a heading, in a scroll area filling the view: a column, or
// a grid whose rows centre cards of three heights (their tops and bottoms go up and down the row).
Scrollable counting_page(std::size_t cards, std::size_t* visits, std::size_t* draws, std::vector<std::string>* log,
                         bool grid)
{
    auto list = grid ? Flex::row() : Flex::column();
    if (grid) list.grid_min_column = 60;
    for (std::size_t i = 0; i < cards; ++i)
        list = std::move(list).with_child(
            CountingCard(visits, grid ? card_height - float(i % 3) * 12 : card_height, draws));
    list.width = flex::Length::fill();
    list.gap = 8;
    auto page = Flex::column().with_child(testing::Probe("heading", log, 30)).with_child(std::move(list));
    page.width = flex::Length::fill();
    return Scrollable::with_child(std::move(page));
}

// A counting page of `cards`, not laid out yet.
struct CountingPage {
    std::size_t visits = 0;
    // Calls that paint a card, counted apart: a step paints the cards that meet what it paints again,
    // the uncovered strip and the rows of the scrollbar's thumb, and the thumb travels further on a
    // shorter page.
    std::size_t draws = 0;
    std::vector<std::string> log;
    Scrollable scroll;
    LaidOut frame;

    CountingPage(std::size_t cards, bool grid) : scroll(counting_page(cards, &visits, &draws, &log, grid)) {}
};

// The pages a count is compared over: the shortest has 80 rows either way, clear of the steps' reach.
std::array<std::size_t, 3> page_sizes(bool grid) { return {grid ? 240u : 80u, 800, 3000}; }

// What the window does for one wheel click: the frame's sync, the event and the invocations it
// queued, the questions whether to rebuild and to solve, the frame painted, then the wait's questions
// when to wake.
void step(Scrollable& scroll, LaidOut& frame, launch::FramePainter& painter, double lines)
{
    FrameContext context;
    scroll.sync(context);
    frame.send(scroll, WheelScrolled{0, lines, true});
    EXPECT_FALSE(scroll.take_control_invocation());
    EXPECT_FALSE(scroll.take_structure_dirty());
    EXPECT_FALSE(scroll.is_layout_dirty());
    EXPECT_FALSE(scroll.take_structure_dirty());
    if (painter.needs_paint(scroll)) ASSERT_TRUE(painter.paint(scroll, frame.text, frame.theme));
    EXPECT_FALSE(scroll.take_control_invocation());
    EXPECT_FALSE(scroll.needs_animation_frame());
    EXPECT_FALSE(scroll.next_wake_deadline());
}

TEST(ScrollStep, VisitsWhatIsInViewHoweverLongThePage)
{
    for (bool grid : {false, true}) {
        SCOPED_TRACE(grid ? "grid" : "column");
        const std::size_t shortest = page_sizes(grid)[0];
        std::vector<std::size_t> first_step, per_page, draws;
        for (std::size_t cards : page_sizes(grid)) {
            SCOPED_TRACE(cards);
            CountingPage page(cards, grid);
            EXPECT_TRUE(page.scroll.is_layout_dirty()) << "nothing placed yet";
            page.frame.lay_out(page.scroll, view_width, view_height);
            launch::FramePainter painter;
            ASSERT_TRUE(painter.resize(std::uint32_t(view_width), std::uint32_t(view_height), 1.0));
            ASSERT_TRUE(painter.paint(page.scroll, page.frame.text, page.frame.theme));
            page.frame.send(page.scroll, PointerMoved{{50, 50}});
            // The frame after a solve syncs all that it placed; from then on no step walks what is out
            // of view, the first one included.
            FrameContext synced;
            page.scroll.sync(synced);
            page.visits = 0;
            step(page.scroll, page.frame, painter, -3);
            first_step.push_back(page.visits);
            page.visits = page.draws = 0;
            for (int i = 0; i < 10; ++i) step(page.scroll, page.frame, painter, i < 5 ? -3 : 2);
            per_page.push_back(page.visits);
            draws.push_back(page.draws);
        }
        EXPECT_EQ(first_step[0], first_step[1]) << "the first step after a solve walked the whole page";
        EXPECT_EQ(first_step[0], first_step[2]);
        EXPECT_EQ(per_page[0], per_page[1]) << "the cards below the view cost the step something";
        EXPECT_EQ(per_page[0], per_page[2]);
        // Less than the frame's seven walks over every card of the shortest page once a step.
        EXPECT_LT(per_page[0], 10u * 7u * shortest);
        EXPECT_GT(draws[0], 0u);
        EXPECT_LE(draws[1], draws[0]) << "the cards below the view cost the paint something";
        EXPECT_LE(draws[2], draws[0]);
        // Fewer than a paint of every card of the shortest page a step.
        EXPECT_LT(draws[0], 10u * shortest);
    }
}

TEST(ScrollStep, PointerMotionAndTheCursorVisitWhatIsUnderThePointer)
{
    // Over cards, a gap, the heading, out of the area and back, with steps of the wheel between.
    const std::vector<InputEvent> path = {
        PointerMoved{{20, 60}},  PointerMoved{{120, 200}},  WheelScrolled{0, -3, true}, PointerMoved{{180, 290}},
        PointerMoved{{199, 47}}, PointerMoved{{50, 10}},    WheelScrolled{0, -2, true}, PointerMoved{{250, 100}},
        PointerMoved{{60, 150}}, PointerPressed{{60, 150}}, PointerReleased{{60, 150}}, PointerMoved{{61, 151}},
    };
    for (bool grid : {false, true}) {
        SCOPED_TRACE(grid ? "grid" : "column");
        const std::size_t shortest = page_sizes(grid)[0];
        std::vector<std::size_t> motion, cursor;
        for (std::size_t cards : page_sizes(grid)) {
            SCOPED_TRACE(cards);
            CountingPage page(cards, grid);
            page.frame.lay_out(page.scroll, view_width, view_height);
            // The first motion after a build reaches every card: none is known to hold the pointer yet.
            page.frame.send(page.scroll, PointerMoved{{50, 50}});
            // A press and a release are still offered to every card, in order; the motions after them not.
            std::size_t moved = 0;
            for (const InputEvent& e : path) {
                std::size_t before = page.visits;
                page.frame.send(page.scroll, e);
                if (!std::holds_alternative<PointerPressed>(e) && !std::holds_alternative<PointerReleased>(e))
                    moved += page.visits - before;
            }
            motion.push_back(moved);
            page.visits = 0;
            for (const InputEvent& e : path) {
                if (const auto* at = std::get_if<PointerMoved>(&e))
                    (void)cursor_at(page.scroll, at->position.x, at->position.y);
            }
            cursor.push_back(page.visits);
        }
        EXPECT_EQ(motion[0], motion[1]) << "the cards away from the pointer cost a motion something";
        EXPECT_EQ(motion[0], motion[2]);
        EXPECT_EQ(cursor[0], cursor[1]) << "the cards away from the pointer cost the cursor something";
        EXPECT_EQ(cursor[0], cursor[2]);
        // Each of the nine motions once visited every card; now the steps' placing is most of it.
        EXPECT_LT(motion[0], 2 * shortest);
    }
}

TEST(ScrollStep, CardsPlacedAgainAndAgainKeepNoLongerRecord)
{
    // Cards of text only are inert: never asked by the walks nor synced. Others rest out of reach,
    // synced only when the page around them is.
    std::size_t visits = 0;
    auto list = Flex::column();
    for (int i = 0; i < 200; ++i) {
        auto card = Flex::column().with_child(text::Text("Card " + std::to_string(i)));
        if (i % 2 == 0) card = std::move(card).with_child(CountingCard(&visits));
        card.height = flex::Length::points(card_height);
        list = std::move(list).with_child(std::move(card));
    }
    list.width = flex::Length::fill();
    auto scroll = Scrollable::with_child(std::move(list));
    LaidOut frame;
    frame.lay_out(scroll, view_width, view_height);
    frame.send(scroll, PointerMoved{{50, 50}});
    // Many steps over the same cards between two syncs, as a page whose cards are all inert has them.
    for (int i = 0; i < 60; ++i) frame.send(scroll, WheelScrolled{0, i % 20 < 10 ? -1.0 : 1.0, true});
    const auto& cards = scroll.children()[0]->children();
    const auto& page = static_cast<const Flex&>(*scroll.children()[0]);
    EXPECT_LE(page.unsynced_runs(), 1u);
    for (std::size_t i = 0; i < cards.size(); ++i)
        EXPECT_LE(static_cast<const Flex&>(*cards[i]).unsynced_runs(), 1u) << "card " << i;
}

// A card that waits for what comes into reach as a picture does: placed somewhere new it wants one
// frame, whose sync sees it there.
class ReachCard final : public Widget {
public:
    std::string_view type_name() const override { return "ReachCard"; }
    std::string_view name() const override { return "ReachCard"; }
    layout::NodeId build_layout(layout::Tree& tree, const LayoutContext&, NodeRegistry& registry) override
    {
        return card_node(tree, registry, *this);
    }
    void apply_layout(const layout::Tree& tree, layout::NodeId node, double x, double y) override
    {
        Rect next = node_rect(tree, node, x, y);
        if (next != bounds_) seen_ = false;
        bounds_ = next;
    }
    void sync(FrameContext& frame) override
    {
        seen_ = true;
        in_reach_ = !frame.reach || frame.reach->overlap_area(bounds_) > 0;
    }
    void draw(Scene&, const Affine&, text_render::TextRenderer&, const Theme&, DrawContext&) override {}
    Rect bounds() const override { return bounds_; }
    bool needs_animation_frame() const override { return !seen_; }
    bool rests_out_of_reach() const override { return true; }

    bool seen() const { return seen_; }
    bool in_reach() const { return in_reach_; }

private:
    Rect bounds_;
    bool seen_ = false;
    bool in_reach_ = false;
};

TEST(ScrollStep, EveryCardPlacedIsSyncedWhereItLiesAndAsksForItsFrame)
{
    auto list = Flex::column();
    for (int i = 0; i < 600; ++i) list = std::move(list).with_child(ReachCard());
    list.gap = 8;
    list.width = flex::Length::fill();
    auto scroll = Scrollable::with_child(std::move(list));
    LaidOut frame;
    frame.lay_out(scroll, view_width, view_height);
    frame.send(scroll, PointerMoved{{50, 50}});
    auto cards = scroll.children()[0]->children();
    auto card = [&](std::size_t i) { return static_cast<const ReachCard&>(*cards[i]); };
    // Steps both ways, several between frames, and jumps over most of the page.
    const std::vector<std::vector<InputEvent>> frames = {
        {WheelScrolled{0, -3, true}},
        {WheelScrolled{0, -3, true}, WheelScrolled{0, -3, true}},
        {KeyInput{NamedKey::End}},
        {WheelScrolled{0, 2, true}},
        {KeyInput{NamedKey::Home}, WheelScrolled{0, -40, true}},
        {WheelScrolled{0, 25, true}},
        {KeyInput{NamedKey::PageDown}},
    };
    for (const auto& events : frames) {
        FrameContext context;
        scroll.sync(context);
        // The reach holds the view, and a screen ahead in the direction of the last scroll.
        const Rect view = scroll.bounds();
        for (std::size_t i = 0; i < cards.size(); ++i) {
            ASSERT_TRUE(card(i).seen()) << "card " << i << " was placed but not synced";
            if (card(i).bounds().overlap_area(view) > 0) {
                EXPECT_TRUE(card(i).in_reach()) << "card " << i;
            }
        }
        for (const InputEvent& e : events) frame.send(scroll, e);
        bool unseen = false;
        for (std::size_t i = 0; i < cards.size(); ++i) unseen = unseen || !card(i).seen();
        EXPECT_TRUE(unseen) << "the move placed no card anew";
        EXPECT_EQ(scroll.needs_animation_frame(), unseen);
    }
}

// A page of control cards that push their index when pressed.
struct ControlPage {
    std::shared_ptr<testing::RecordingSink> sink = std::make_shared<testing::RecordingSink>();
    std::shared_ptr<scrollable::ScrollOffset> offset = std::make_shared<scrollable::ScrollOffset>();
    std::vector<std::string> log;
    Scrollable scroll{nullptr};
    LaidOut frame;

    explicit ControlPage(std::size_t cards)
    {
        auto grid = Flex::row();
        grid.grid_min_column = 90;
        grid.gap = 6;
        grid.width = flex::Length::fill();
        for (std::size_t i = 0; i < cards; ++i) {
            auto card = Flex::column().bind_intent(sink, std::to_string(i), "Card " + std::to_string(i));
            card = std::move(card).with_id("card" + std::to_string(i)).with_child(testing::Probe("c", &log, 20));
            card.height = flex::Length::points(card_height);
            card.surface = surface::Surface{};
            card.surface->fill = true;
            card.surface->fill_color = Color{float(i % 7) / 7, 0.4f, 0.5f, 1};
            grid = std::move(grid).with_child(std::move(card));
        }
        auto page = Flex::column().with_child(testing::Probe("heading", &log, 30)).with_child(std::move(grid));
        page.width = flex::Length::fill();
        scroll = Scrollable::with_child(std::move(page)).with_persisted_offset(offset);
        frame.lay_out(scroll, view_width, view_height);
        frame.send(scroll, PointerMoved{{50, 50}});
    }

    const Widget& card(std::size_t i) const { return *scroll.children()[0]->children()[1]->children()[i]; }
    std::size_t cards() const { return scroll.children()[0]->children()[1]->children().size(); }
    // The same page placed whole at this page's offset, as a solve places it.
    std::unique_ptr<ControlPage> placed_whole() const
    {
        auto whole = std::make_unique<ControlPage>(cards());
        whole->offset->y = offset->y;
        whole->frame.lay_out(whole->scroll, view_width, view_height);
        return whole;
    }
};

// Wheel steps both ways and jumps (End, Home, a far wheel) that pass over most of the page.
void scroll_about(ControlPage& page, launch::FramePainter* painter = nullptr)
{
    const InputEvent moves[] = {WheelScrolled{0, -3, true}, WheelScrolled{0, -3, true}, KeyInput{NamedKey::End},
                                WheelScrolled{0, 2, true},  KeyInput{NamedKey::Home},   WheelScrolled{0, -40, true},
                                WheelScrolled{0, -1, true}, WheelScrolled{0, 25, true}, KeyInput{NamedKey::PageDown}};
    for (const InputEvent& move : moves) {
        page.frame.send(page.scroll, move);
        if (painter && painter->needs_paint(page.scroll))
            ASSERT_TRUE(painter->paint(page.scroll, page.frame.text, page.frame.theme));
    }
}

TEST(ScrollStep, WhatIsInViewHasTheBoxesHitsAndAccessibilityOfAPagePlacedWhole)
{
    ControlPage page(600);
    scroll_about(page);
    ASSERT_GT(page.offset->y, 0);
    auto whole = page.placed_whole();
    const Rect view = page.scroll.bounds();
    std::size_t in_view = 0;
    for (std::size_t i = 0; i < page.cards(); ++i) {
        Rect truth = whole->card(i).bounds();
        if (truth.overlap_area(view) <= 0) {
            // Off the view a card may keep an older box, but never one that reaches into it.
            EXPECT_LE(page.card(i).bounds().overlap_area(view), 0) << "card " << i;
            continue;
        }
        ++in_view;
        EXPECT_EQ(page.card(i).bounds(), truth) << "card " << i;
        EXPECT_EQ(page.card(i).accessibility()->bounds, whole->card(i).accessibility()->bounds) << "card " << i;
    }
    EXPECT_GT(in_view, 10u);

    // A press on every card in view reaches that card alone.
    for (std::size_t i = 0; i < page.cards(); ++i) {
        Rect box = whole->card(i).bounds();
        if (box.overlap_area(view) <= 0 || box.y0 < view.y0 || box.y1 > view.y1) continue;
        Point at{(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2};
        page.sink->intents.clear();
        for (InputEvent e :
             {InputEvent{PointerMoved{at}}, InputEvent{PointerPressed{at}}, InputEvent{PointerReleased{at}}}) {
            page.frame.send(page.scroll, e);
        }
        EXPECT_EQ(page.sink->intents, std::vector<std::string>{std::to_string(i)});
    }

    // Tab stops in the same order.
    const Rect window{0, 0, view_width, view_height};
    auto stops = launch::focus_order::tab_stops(page.scroll, window);
    auto whole_stops = launch::focus_order::tab_stops(whole->scroll, window);
    ASSERT_EQ(stops.size(), whole_stops.size());
    for (std::size_t i = 0; i < stops.size(); ++i) EXPECT_EQ(stops[i]->id(), whole_stops[i]->id());
}

TEST(ScrollStep, ACardFarOutOfViewIsRevealedAsOnAPagePlacedWhole)
{
    // Far above and far below what the scrolls left in view, and one just below it.
    for (std::size_t target : {std::size_t(3), std::size_t(590), std::size_t(0)}) {
        SCOPED_TRACE(target);
        ControlPage page(600);
        scroll_about(page);
        auto whole = page.placed_whole();
        if (target == 0) {
            // The first card below the view.
            for (target = 0; whole->card(target).bounds().y0 < page.scroll.bounds().y1; ++target) {
            }
        }
        ASSERT_TRUE(whole->scroll.reveal_descendant(whole->card(target)));
        ASSERT_TRUE(page.scroll.reveal_descendant(page.card(target)));
        EXPECT_EQ(page.offset->y, whole->offset->y);
        EXPECT_NE(page.offset->y, 0);
    }
}

TEST(ScrollStep, MovedPixelsMatchAPagePaintedWhole)
{
    ControlPage page(600);
    launch::FramePainter painter;
    ASSERT_TRUE(painter.resize(std::uint32_t(view_width), std::uint32_t(view_height), 1.0));
    ASSERT_TRUE(painter.paint(page.scroll, page.frame.text, page.frame.theme));
    scroll_about(page, &painter);

    auto whole = page.placed_whole();
    launch::FramePainter fresh;
    ASSERT_TRUE(fresh.resize(std::uint32_t(view_width), std::uint32_t(view_height), 1.0));
    ASSERT_TRUE(fresh.paint(whole->scroll, whole->frame.text, whole->frame.theme));
    EXPECT_TRUE(painter.pixels().argb == fresh.pixels().argb);
}

TEST(ScrollStep, HoverAndTheCursorFollowThePointerAsOnAPagePlacedWhole)
{
    ControlPage page(600);
    scroll_about(page);
    const Point points[] = {{30, 40}, {100, 120}, {150, 290}, {101, 121}, {5, 5}, {250, 100}, {60, 200}};
    for (Point at : points) {
        SCOPED_TRACE(::testing::Message() << at.x << "," << at.y);
        page.frame.send(page.scroll, PointerMoved{at});
        // A step of the wheel under a still pointer, then a motion within the same card or gap.
        page.frame.send(page.scroll, WheelScrolled{0, -1, true});
        Point near{at.x + 1, at.y + 1};
        page.frame.send(page.scroll, PointerMoved{near});
        auto whole = page.placed_whole();
        bool over_a_card = false;
        for (std::size_t i = 0; i < page.cards(); ++i) {
            bool under =
                page.scroll.bounds().contains(near.x, near.y) && whole->card(i).bounds().contains(near.x, near.y);
            over_a_card = over_a_card || under;
            EXPECT_EQ(static_cast<const Flex&>(page.card(i)).hovered(), under) << "card " << i;
        }
        EXPECT_EQ(cursor_at(page.scroll, near.x, near.y), over_a_card ? cursor_pointer : no_cursor_preference);
    }
}

} // namespace
} // namespace kesto_ui::widget
