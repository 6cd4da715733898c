#pragma once

#include "widgets/picture_widget.hpp"

#include <kesto_ui/widgets/widget.hpp>

#include <string>

namespace ambro::widgets::image_box {

// A rounded picture of fixed height across the parent's width, such as a channel banner; a
// seeded gradient stands in until the picture arrives.
class ImageBox final : public PictureWidget {
public:
    ImageBox(std::string seed, kesto_ui::SharedImage initial, float height, double radius);

    ImageBox with_image(const Images& images, std::string url) &&;

    const std::string& seed() const { return seed_; }
    float height() const { return height_; }
    double radius() const { return radius_; }

    std::string_view type_name() const override { return "ambro::widgets::image_box::ImageBox"; }
    std::string_view name() const override { return "ImageBox"; }
    layout::NodeId build_layout(layout::Tree& tree, const kesto_ui::widget::LayoutContext& context,
                                kesto_ui::widget::NodeRegistry& registry) override;
    void draw(kesto_ui::Scene& scene, const kesto_ui::Affine& transform, kesto_ui::text_render::TextRenderer& text,
              const kesto_ui::Theme& theme, kesto_ui::widget::DrawContext& context) override;

private:
    std::string seed_;
    float height_;
    double radius_;
};

} // namespace ambro::widgets::image_box
