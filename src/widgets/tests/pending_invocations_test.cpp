/*
 * Checks the queue alone, then through a real control, then with values of the wrong type. The
 * middle test goes through the whole path of layout, placement and pointer events, because a
 * control can only be clicked once it has a rectangle.
 */
#include "widgets/pending_invocations.hpp"

#include "kesto_ui/paint/theme.hpp"
#include "kesto_ui/text/text_render.hpp"
#include "kesto_ui/widgets/layout_functions.hpp"

#include <gtest/gtest.h>
#include <layout/tree.hpp>

namespace ambro {
namespace {

TEST(IntentTest, InvocationsAreTakenInPushOrderAndOnce)
{
    PendingInvocations pending;
    // Taking from an empty queue is allowed and gives an empty list.
    EXPECT_TRUE(pending.take_invocations().empty());
    pending.push_invocation(intent::GoBack{});
    pending.push_invocation(intent::SkipTo{12.5});
    auto taken = pending.take_invocations();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0], ControlIntent{intent::GoBack{}});
    EXPECT_EQ(taken[1], ControlIntent{intent::SkipTo{12.5}});
    // The first take emptied the queue, so nothing is delivered twice.
    EXPECT_TRUE(pending.take_invocations().empty());
}

TEST(IntentTest, BoundControlQueuesItsIntentTitledFromIt)
{
    auto pending = new_pending_invocations();
    auto control = bind_control_intent(kesto_ui::widget::flex::Flex::row(), pending, intent::ToggleLike{"v9"});
    EXPECT_EQ(control.type_name(), "ambro::widgets::flex::Flex");
    EXPECT_EQ(control.label, "Like or unlike video");
    EXPECT_EQ(control.description, "Like or unlike video");

    // A click through the tree, as the launcher routes it.
    control.width = kesto_ui::widget::flex::Length::points(40);
    // A box of 40 by 20 at the origin contains the point (5, 5) used below.
    control.height = kesto_ui::widget::flex::Length::points(20);
    kesto_ui::Theme theme = kesto_ui::Theme::dark();
    kesto_ui::text_render::TextRenderer text;
    layout::Tree tree;
    kesto_ui::widget::NodeRegistry registry;
    auto node = control.build_layout(tree, {theme, text}, registry);
    // Sizes must be computed before `apply_layout` can read the node's rectangle.
    ASSERT_TRUE(tree.compute(node, {layout::AvailableSpace::definite(100), layout::AvailableSpace::definite(100)}));
    control.apply_layout(tree, node, 0, 0);
    for (kesto_ui::InputEvent event :
         {kesto_ui::InputEvent{kesto_ui::PointerMoved{{5, 5}}}, kesto_ui::InputEvent{kesto_ui::PointerPressed{{5, 5}}},
          kesto_ui::InputEvent{kesto_ui::PointerReleased{{5, 5}}}}) {
        // Each event gets fresh handled and focus values, so one event's outcome does not leak
        // into the next.
        bool handled = false;
        std::optional<layout::NodeId> focus;
        kesto_ui::widget::EventContext context{event, {}, handled, focus, 1.0, tree};
        control.handle_event(context, node);
    }
    auto taken = pending->take_invocations();
    // Three events make one click, so exactly one intent may be queued.
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0], ControlIntent{intent::ToggleLike{"v9"}});
}

TEST(IntentTest, ForeignValuesPushedIntoTheSinkAreDropped)
{
    auto pending = new_pending_invocations();
    pending->push_intent(std::any(std::string("not an intent")));
    // Wrapped as `ControlIntent` on purpose: `any_cast` matches the exact type, so a bare `GoBack`
    // inside the `std::any` would be dropped as well. Pushing it after the string also shows that
    // a dropped value leaves the queue working.
    pending->push_intent(std::any(ControlIntent{intent::GoBack{}}));
    auto taken = pending->take_invocations();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0], ControlIntent{intent::GoBack{}});
}

} // namespace
} // namespace ambro
