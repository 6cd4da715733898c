#pragma once

#include "widgets/picture_widget.hpp"

#include <kesto_ui/widgets/widget.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace ambro::widgets::thumbnail {

// A video picture with its duration or live badge and an optional watch-progress bar; a seeded
// gradient with a play disc stands in until the picture arrives.
class Thumbnail final : public PictureWidget {
public:
    Thumbnail(std::string seed, std::uint32_t duration);

    Thumbnail with_image(const Images& images, std::string url) &&;

    // Fixed height; the width is the parent's.
    float height = 169;
    bool live = false;
    bool large_glyph = false;
    // Watched fraction, 0 to 1.
    std::optional<float> progress;

    const std::string& seed() const { return seed_; }
    std::uint32_t duration() const { return duration_; }

    std::string_view type_name() const override { return "ambro::widgets::thumbnail::Thumbnail"; }
    std::string_view name() const override { return "Thumbnail"; }
    layout::NodeId build_layout(layout::Tree& tree, const kesto_ui::widget::LayoutContext& context,
                                kesto_ui::widget::NodeRegistry& registry) override;
    void draw(kesto_ui::Scene& scene, const kesto_ui::Affine& transform, kesto_ui::text_render::TextRenderer& text,
              const kesto_ui::Theme& theme, kesto_ui::widget::DrawContext& context) override;

private:
    std::string seed_;
    std::uint64_t art_key_;
    std::uint32_t duration_;
};

} // namespace ambro::widgets::thumbnail
