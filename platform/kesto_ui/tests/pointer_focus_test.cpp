// What the launcher keeps across rebuilds and walks with Tab: the press that a rebuilt control
// must still honour, and the order of the Tab stops.
#include "../src/window/focus_order.hpp"
#include "../src/window/pointer_memory.hpp"

#include "widget_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kesto_ui;
using namespace kesto_ui::widget::flex;
using kesto_ui::testing::LaidOut;
using kesto_ui::testing::RecordingSink;

// Each call builds a separate Flex, so two calls with the same arguments stand for a control
// before and after a rebuild. What they share is the sink, where an activation of either one is
// recorded. A width of 0 gives a control that takes no room.
Flex control(const std::shared_ptr<RecordingSink>& sink, std::optional<std::string> id, float width = 100)
{
    Flex button = Flex::row().bind_intent(sink, std::any(std::string("open")), "Open");
    if (id) button = std::move(button).with_id(*id);
    button.width = Length::points(width);
    button.height = Length::points(40);
    return button;
}

// `activations` serves two checks: the number of intents in the sink at the end and, when it is 1,
// that the rebuilt control is hovered.
struct SpanCase {
    const char* name;
    std::optional<std::string> id;
    Point press;
    std::size_t activations;
};

TEST(PointerMemory, AClickSpanningARebuildLandsOnTheRebuiltControl)
{
    const SpanCase cases[] = {
        {"found again by id", "like", {50, 20}, 1},
        {"found again by the press position", std::nullopt, {50, 20}, 1},
        {"a press beside the control stays beside it", "like", {150, 20}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sink = std::make_shared<RecordingSink>();
        launch::PointerMemory memory;
        LaidOut frame;
        Flex before = control(sink, c.id);
        frame.lay_out(before, 300, 100);
        // No motion first: the press alone places the pointer.
        frame.send(before, PointerPressed{c.press});
        // The control has to receive the press before it is recorded here. The next test records a
        // press that the control never got, and there the release activates nothing.
        memory.pressed(c.press, frame.registry);

        Flex after = control(sink, c.id);
        frame.lay_out(after, 300, 100);
        // The rebuilt control has been sent no event yet, so its hover can only come from this
        // call. At x = 50 the press lies within the 100 wide control; at x = 150 it lies beside
        // it.
        memory.restore(frame.registry);
        EXPECT_EQ(after.hovered(), c.activations == 1);
        frame.send(after, PointerReleased{c.press});
        EXPECT_EQ(sink->intents.size(), c.activations);
    }
}

// Hover and arming are restored separately: the pointer's position is enough for hover, while a
// release activates only a control that took the press itself.
TEST(PointerMemory, APressSomethingElseTookArmsNoRebuiltControl)
{
    auto sink = std::make_shared<RecordingSink>();
    launch::PointerMemory memory;
    LaidOut frame;
    Flex before = control(sink, "like");
    frame.lay_out(before, 300, 100);
    memory.pressed({50, 20}, frame.registry); // the press went to an overlay, not to the control

    Flex after = control(sink, "like");
    frame.lay_out(after, 300, 100);
    memory.restore(frame.registry);
    EXPECT_TRUE(after.hovered());
    EXPECT_FALSE(frame.send(after, PointerReleased{{50, 20}}));
    EXPECT_TRUE(sink->intents.empty());
}

TEST(FocusOrder, StopsInReadingOrderAndAModalOverlayKeepsThemToItself)
{
    auto sink = std::make_shared<RecordingSink>();
    // The panel is a control too. With its width automatic, it is sized by its content rather than
    // by the 100 points that `control` sets.
    Flex panel = control(sink, "panel").with_child(control(sink, "inner", 60));
    panel.width = Length::automatic();
    Flex root = Flex::column()
                    .with_child(control(sink, "first"))
                    .with_child(std::move(panel))
                    .with_child(control(sink, "hidden", 0))
                    .with_child(control(sink, "last"));
    LaidOut frame;
    frame.lay_out(root, 300, 400);
    Rect window{0, 0, 300, 400};

    // A stop without an id shows up as "?", so an unexpected one fails the comparison instead of
    // being dropped.
    auto ids = [](const std::vector<widget::Widget*>& stops) {
        std::vector<std::string> out;
        for (auto* stop : stops) out.emplace_back(stop->id().value_or("?"));
        return out;
    };
    auto stops = launch::focus_order::tab_stops(root, window);
    // A control around another leaves the stop to it; a control of no size is no stop.
    EXPECT_EQ(ids(stops), (std::vector<std::string>{"first", "inner", "last"}));
    EXPECT_EQ(launch::focus_order::step(stops, nullptr, false), stops.front());
    EXPECT_EQ(launch::focus_order::step(stops, nullptr, true), stops.back());
    EXPECT_EQ(launch::focus_order::step(stops, stops[0], false), stops[1]);
    EXPECT_EQ(launch::focus_order::step(stops, stops[2], false), stops[0]) << "Tab wraps";
    EXPECT_EQ(launch::focus_order::step(stops, stops[0], true), stops[2]) << "Shift+Tab wraps";
    EXPECT_EQ(launch::focus_order::modal_overlay(root, window), nullptr);

    Flex dialog = Flex::column().with_child(control(sink, "dialog_input")).with_child(control(sink, "dialog_row"));
    dialog.overlay = true;
    // The widget behind `stops[0]` is looked up again at the end, so the test relies on its
    // address surviving this move.
    Flex with_dialog = std::move(root).with_child(std::move(dialog));
    // The dialog has no boxes until this solve, and a control of no size is no stop.
    frame.lay_out(with_dialog, 300, 400);
    auto modal = launch::focus_order::tab_stops(with_dialog, window);
    EXPECT_EQ(ids(modal), (std::vector<std::string>{"dialog_input", "dialog_row"}));
    auto* overlay = launch::focus_order::modal_overlay(with_dialog, window);
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(launch::focus_order::holds(*overlay, *modal[0]));
    // "first" is in the same tree as the overlay but outside it.
    EXPECT_FALSE(launch::focus_order::holds(*overlay, *stops[0]));
}

} // namespace
