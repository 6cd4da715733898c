#pragma once

#include "widgets/picture_slot.hpp"

#include <kesto_ui/widget/widget.hpp>

#include <string>
#include <string_view>

namespace ambro::widgets::channel_avatar {

// A round creator picture, or the creator's initials on a colour of their own until (or
// unless) the picture arrives.
class ChannelAvatar final : public kesto_ui::widget::Widget {
public:
    ChannelAvatar(const Images& images, std::string url, std::string_view name, float size);

    const std::string& url() const { return picture_.url; }
    const std::string& initials() const { return initials_; }
    float size() const { return size_; }
    bool has_picture() const { return picture_.image != nullptr; }

    std::string_view type_name() const override { return "ambro::widgets::channel_avatar::ChannelAvatar"; }
    std::string_view name() const override { return "ChannelAvatar"; }
    void sync(kesto_ui::widget::FrameContext& frame) override;
    layout::NodeId build_layout(layout::Tree& tree, const kesto_ui::widget::LayoutContext& context,
                                kesto_ui::widget::NodeRegistry& registry) override;
    void apply_layout(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y) override;
    void draw(kesto_ui::Scene& scene, const kesto_ui::Affine& transform, kesto_ui::text_render::TextRenderer& text,
              const kesto_ui::Theme& theme, kesto_ui::widget::DrawContext& context) override;
    kesto_ui::Rect bounds() const override { return bounds_; }
    std::optional<kesto_ui::a11y::AccessNode> accessibility() const override;
    bool needs_redraw() const override { return needs_redraw_; }
    void mark_drawn() override { needs_redraw_ = false; }
    bool is_layout_dirty() const override { return bounds_.is_zero(); }

private:
    PictureSlot picture_;
    std::string initials_;
    float size_;
    kesto_ui::Rect bounds_;
    bool needs_redraw_ = true;
};

} // namespace ambro::widgets::channel_avatar
