#pragma once

#include "widgets/leaf_widget.hpp"
#include <kesto_ui/widgets/widget.hpp>

#include <array>
#include <memory>
#include <string>

namespace ambro::widgets::large_video_meta {

// A title with two lines under it (channel, statistics) for large text: measured so that the
// layout gives it exactly its wrapped height.
class LargeVideoMeta final : public LeafWidget {
public:
    LargeVideoMeta(std::string title, std::string channel, std::string meta);

    const std::string& title() const { return *title_; }
    const std::string& channel() const { return *channel_; }
    const std::string& meta() const { return *meta_; }
    // Start of the second text, of the third, and the total height, from the last `measure`.
    const std::array<float, 3>& line_offsets() const { return line_offsets_; }
    float scale() const { return scale_; }

    std::string_view type_name() const override { return "ambro::widgets::large_video_meta::LargeVideoMeta"; }
    std::string_view name() const override { return "LargeVideoMeta"; }
    layout::NodeId build_layout(layout::Tree& tree, const kesto_ui::widget::LayoutContext& context,
                                kesto_ui::widget::NodeRegistry& registry) override;
    kesto_ui::Size measure(std::optional<float> known_width, layout::AvailableSpace available_width,
                           kesto_ui::text_render::TextRenderer& text) override;
    void draw(kesto_ui::Scene& scene, const kesto_ui::Affine& transform, kesto_ui::text_render::TextRenderer& text,
              const kesto_ui::Theme& theme, kesto_ui::widget::DrawContext& context) override;

private:
    // The text scale the layout asked for, over what the renderer already applies.
    double size_factor(const kesto_ui::text_render::TextRenderer& text) const;

    std::shared_ptr<const std::string> title_;
    std::shared_ptr<const std::string> channel_;
    std::shared_ptr<const std::string> meta_;
    std::array<float, 3> line_offsets_{};
    float scale_ = 1;
};

} // namespace ambro::widgets::large_video_meta
