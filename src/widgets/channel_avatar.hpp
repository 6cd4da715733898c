#pragma once

#include "widgets/picture_widget.hpp"

#include <kesto_ui/widgets/avatar.hpp>
#include <kesto_ui/widgets/widget.hpp>

#include <string>
#include <string_view>

namespace ambro::widgets::channel_avatar {

// A round creator picture, or the creator's initials on a colour of their own until (or
// unless) the picture arrives.
class ChannelAvatar final : public PictureWidget {
public:
    ChannelAvatar(const Images& images, std::string url, std::string_view name, float size);

    const std::string& initials() const { return initials_; }
    float size() const { return size_; }

    std::string_view type_name() const override { return "ambro::widgets::channel_avatar::ChannelAvatar"; }
    std::string_view name() const override { return "ChannelAvatar"; }
    layout::NodeId build_layout(layout::Tree& tree, const kesto_ui::widget::LayoutContext& context,
                                kesto_ui::widget::NodeRegistry& registry) override;
    void draw(kesto_ui::Scene& scene, const kesto_ui::Affine& transform, kesto_ui::text_render::TextRenderer& text,
              const kesto_ui::Theme& theme, kesto_ui::widget::DrawContext& context) override;
    std::optional<kesto_ui::a11y::AccessNode> accessibility() const override;

private:
    std::string initials_;
    // Worked out once: every frame that shows the initials would otherwise weigh the contrast again.
    kesto_ui::widget::avatar::AvatarColors colors_;
    float size_;
};

} // namespace ambro::widgets::channel_avatar
