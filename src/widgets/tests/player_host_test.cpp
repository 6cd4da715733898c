/*
 * Checks that a PlayerHost holds no focus, redraw or window state of its own: hosts built over one
 * shared player read and change the same state, so a rebuilt view carries on where the last one
 * stopped. The first test takes a host through building, computing and applying a layout with
 * lay_out; the other two call the setters and mark_drawn directly and compare what a second host
 * reports.
 */
#include "widgets/player_host.hpp"

#include <kesto_ui/paint/theme.hpp>
#include <kesto_ui/text/text_render.hpp>

#include <gtest/gtest.h>

namespace ambro::widgets::player_host {
namespace {

using kesto_ui::widget::video_player::VideoPlayer;

// Lays the host out as the watch page does: in a column of the given width.
kesto_ui::Rect lay_out(PlayerHost& host, float width)
{
    kesto_ui::Theme theme = kesto_ui::Theme::dark();
    kesto_ui::text_render::TextRenderer text;
    layout::Tree tree;
    kesto_ui::widget::NodeRegistry registry;
    kesto_ui::widget::LayoutContext context{theme, text};
    auto node = host.build_layout(tree, context, registry);
    EXPECT_EQ(registry.find(node), &host);
    layout::Style column;
    column.direction = layout::FlexDirection::Column;
    column.width = layout::Dimension::points(width);
    std::vector<layout::NodeId> children{node};
    auto parent = tree.new_node(column, children);
    EXPECT_TRUE(parent.has_value());
    // The height is left open, so the 300 or 90 in the result comes from the host and not from the
    // column.
    EXPECT_TRUE(
        tree.compute(*parent, {layout::AvailableSpace::definite(width), layout::AvailableSpace::max_content()}));
    host.apply_layout(tree, node, 10, 20);
    return host.bounds();
}

TEST(PlayerHostTest, TakesTheParentWidthAndItsOwnHeight)
{
    auto player = new_shared_player(VideoPlayer::with_engine(kesto_player::engine::MediaEngine::new_synthesized()));
    PlayerHost host(player, 300);
    // Placed at (10, 20), 800 wide and 300 high: the right edge is 10 + 800 = 810 and the bottom
    // 20 + 300 = 320.
    EXPECT_EQ(lay_out(host, 800), (kesto_ui::Rect{10, 20, 810, 320}));
    EXPECT_EQ(player->bounds(), host.bounds());
    PlayerHost narrow(player, 90);
    EXPECT_EQ(lay_out(narrow, 160), (kesto_ui::Rect{10, 20, 170, 110})) << "whatever the video's aspect ratio";
    EXPECT_EQ(host.name(), "PlayerHost");
    EXPECT_EQ(host.id(), std::optional<std::string_view>("watch_video_surface"));
    EXPECT_TRUE(host.is_focusable());
    EXPECT_FALSE(host.is_layout_dirty());
}

TEST(PlayerHostTest, ANewHostAnswersTheSharedPlayersState)
{
    auto player = new_shared_player(VideoPlayer());
    PlayerHost before(player, 200);
    before.set_focus(true);
    // This comes after set_focus because a change of focus raises the redraw flag again.
    before.mark_drawn();
    PlayerHost after(player, 200); // the next view rebuild
    EXPECT_TRUE(after.has_focus());
    EXPECT_FALSE(after.needs_redraw());
    after.set_focus(false);
    EXPECT_FALSE(before.has_focus());
    EXPECT_TRUE(before.needs_redraw());
}

TEST(PlayerHostTest, WindowStateGoesThroughThePlayer)
{
    auto player = new_shared_player(VideoPlayer());
    PlayerHost host(player, 200);
    EXPECT_EQ(host.requested_window_state(), std::nullopt);
    EXPECT_EQ(host.content_size(), (kesto_ui::widget::ContentSize{1, 0, false}));

    // Clears the flag first, so that the check below shows whether setting the present mode raises
    // it.
    host.mark_drawn();
    host.set_window_state(false);
    EXPECT_EQ(host.requested_window_state(), std::nullopt) << "the same mode leaves the marker alone";
    EXPECT_FALSE(host.needs_redraw()) << "and the redraw flag";

    host.set_window_state(true);
    EXPECT_EQ(host.requested_window_state(), std::optional<bool>(true));
    EXPECT_TRUE(player->window_mode());
    EXPECT_TRUE(host.needs_redraw());
    PlayerHost rebuilt(player, 200);
    EXPECT_EQ(rebuilt.requested_window_state(), std::optional<bool>(true)) << "reading does not clear the marker";
}

} // namespace
} // namespace ambro::widgets::player_host
