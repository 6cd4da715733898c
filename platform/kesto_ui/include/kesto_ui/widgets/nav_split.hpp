#pragma once

#include "kesto_ui/widgets/widget.hpp"

#include <array>

namespace kesto_ui::widget::nav_split {

// A navigation rail beside the content. Below the compact threshold the rail becomes a drawer
// laid over the content's left edge instead of taking width from it.
class NavSplit final : public Widget {
public:
    NavSplit(WidgetBox rail, WidgetBox content);

    float compact_threshold = 760;
    float rail_width = 240;
    bool rail_shown = true;
    // How far the rail is open, 0 to 1; the drawer is drawn at this fraction of its width.
    float open_fraction = 1;

    bool compact() const { return compact_; }

    std::string_view type_name() const override { return "kesto_ui::widget::nav_split::NavSplit"; }
    std::string_view name() const override { return "NavSplit"; }
    void sync(FrameContext& frame) override;
    layout::NodeId build_layout(layout::Tree& tree, const LayoutContext& context, NodeRegistry& registry) override;
    bool adjust_layout_with_measure(layout::Tree& tree, layout::NodeId node) override;
    void apply_layout(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y) override;
    void draw(Scene& scene, const Affine& transform, text_render::TextRenderer& text, const Theme& theme,
              DrawContext& context) override;
    void draw_with_presence(Scene& scene, const Affine& transform, text_render::TextRenderer& text, const Theme& theme,
                            DrawContext& context, const PresenceContext& presence) override;
    void handle_event(EventContext& event, layout::NodeId node) override;
    std::span<const WidgetBox> children() const override { return children_; }
    std::span<WidgetBox> children_mut() override { return children_; }
    Rect bounds() const override { return bounds_; }
    bool take_structure_dirty() override;

private:
    layout::Style rail_style() const;
    bool rail_visible() const { return rail_shown && open_fraction > 0; }
    Widget& rail() const { return *children_[0]; }
    Widget& content() const { return *children_[1]; }

    std::array<WidgetBox, 2> children_;
    Rect bounds_;
    float text_scale_ = 1;
    bool compact_ = false;
};

} // namespace kesto_ui::widget::nav_split
