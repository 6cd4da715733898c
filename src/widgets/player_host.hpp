#pragma once

#include <kesto_ui/video/video_player.hpp>
#include <kesto_ui/widgets/widget.hpp>
#include <kesto_ui/widgets/window_hooks.hpp>

#include <memory>
#include <optional>

namespace ambro::widgets::player_host {

// The application's one player, shared with every watch page built around it. UI thread only.
using SharedPlayer = std::shared_ptr<kesto_ui::widget::video_player::VideoPlayer>;

SharedPlayer new_shared_player(kesto_ui::widget::video_player::VideoPlayer player);

// Puts the shared player into the watch page's tree: a full-width node of a fixed height. Every
// state (hover, focus, redraw, playback, window mode) lives in the player, so a host built by
// the next rebuild answers as this one did.
class PlayerHost final : public kesto_ui::widget::Widget, public kesto_ui::widget::PlayerWindowHooks {
public:
    PlayerHost(SharedPlayer player, float height);

    const SharedPlayer& player() const { return player_; }
    float height() const { return height_; }

    // PlayerWindowHooks.
    std::optional<bool> requested_window_state() const override;
    kesto_ui::widget::ContentSize content_size() const override { return {1, 0, false}; }
    void set_window_state(bool fullscreen) override;

    // Widget.
    std::string_view type_name() const override { return "ambro::widgets::player_host::PlayerHost"; }
    const kesto_ui::widget::PlayerWindowHooks* window_hooks() const override { return this; }
    kesto_ui::widget::PlayerWindowHooks* window_hooks_mut() override { return this; }
    std::string_view name() const override { return "PlayerHost"; }
    std::optional<std::string_view> id() const override { return "watch_video_surface"; }
    void sync(kesto_ui::widget::FrameContext& frame) override;
    layout::NodeId build_layout(layout::Tree& tree, const kesto_ui::widget::LayoutContext& context,
                                kesto_ui::widget::NodeRegistry& registry) override;
    void apply_layout(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y) override;
    void draw(kesto_ui::Scene& scene, const kesto_ui::Affine& transform, kesto_ui::text_render::TextRenderer& text,
              const kesto_ui::Theme& theme, kesto_ui::widget::DrawContext& context) override;
    void handle_event(kesto_ui::widget::EventContext& event, layout::NodeId node) override;
    kesto_ui::Rect bounds() const override { return bounds_; }
    std::uint8_t cursor_shape(double x, double y) const override { return player_->cursor_shape(x, y); }
    bool is_focusable() const override { return true; }
    void set_focus(bool focused) override { player_->set_focus(focused); }
    bool has_focus() const override { return player_->has_focus(); }
    std::optional<kesto_ui::a11y::AccessNode> accessibility() const override { return player_->accessibility(); }
    bool needs_animation_frame() const override { return player_->needs_animation_frame(); }
    bool needs_redraw() const override { return player_->needs_redraw(); }
    void mark_drawn() override { player_->mark_drawn(); }
    bool is_layout_dirty() const override { return false; }

private:
    std::optional<layout::NodeId> node_;
    SharedPlayer player_;
    kesto_ui::Rect bounds_;
    float height_;
};

} // namespace ambro::widgets::player_host
