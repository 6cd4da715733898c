/*
 * Forwards the widget tree's calls to a player that outlives any single host. The host makes its
 * own layout node and passes that node on when placing the player and routing events, so the
 * player works in the host's rectangle. The player pointer is used without a check and must not be
 * null.
 */
#include "widgets/player_host.hpp"

#include <kesto_ui/widgets/layout_functions.hpp>

namespace ambro::widgets::player_host {

SharedPlayer new_shared_player(kesto_ui::widget::video_player::VideoPlayer player)
{
    return std::make_shared<kesto_ui::widget::video_player::VideoPlayer>(std::move(player));
}

PlayerHost::PlayerHost(SharedPlayer player, float height) : player_(std::move(player)), height_(height) {}

std::optional<bool> PlayerHost::requested_window_state() const { return player_->requested_window_state(); }

void PlayerHost::set_window_state(bool fullscreen) { player_->set_window_state(fullscreen); }

void PlayerHost::sync(kesto_ui::widget::FrameContext& frame) { player_->sync(frame); }

// The player's own layout building is not called; the host makes the leaf and fixes its size.
layout::NodeId PlayerHost::build_layout(layout::Tree& tree, const kesto_ui::widget::LayoutContext&,
                                        kesto_ui::widget::NodeRegistry& registry)
{
    layout::Style style;
    style.width = layout::Dimension::percent(1.0f);
    style.height = layout::Dimension::points(height_);
    style.grow = 0;
    style.shrink = 0;
    auto node = kesto_ui::widget::new_leaf_node(tree, style);
    node_ = node;
    // The host is registered, not the player, so calls for this node arrive here first.
    registry.insert(node, *this);
    return node;
}

void PlayerHost::apply_layout(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y)
{
    // The host keeps its own copy of the rectangle for `bounds()`, and the player needs the same
    // placement to draw and to take events.
    bounds_ = kesto_ui::widget::node_rect(tree, node, origin_x, origin_y);
    player_->apply_layout(tree, node, origin_x, origin_y);
}

void PlayerHost::draw(kesto_ui::Scene& scene, const kesto_ui::Affine& transform,
                      kesto_ui::text_render::TextRenderer& text, const kesto_ui::Theme& theme,
                      kesto_ui::widget::DrawContext& context)
{
    player_->draw(scene, transform, text, theme, context);
}

void PlayerHost::handle_event(kesto_ui::widget::EventContext& event, layout::NodeId node)
{
    player_->handle_event(event, node);
}

} // namespace ambro::widgets::player_host
