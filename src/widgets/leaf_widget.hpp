#pragma once

#include "widgets/leaf_layout.hpp"

#include <kesto_ui/paint/geometry.hpp>
#include <kesto_ui/widgets/widget.hpp>

#include <layout/tree.hpp>

namespace ambro::widgets {

// What every leaf widget of the program shares: the rectangle it was placed at and whether it must
// be drawn again. A leaf never placed yet asks for a layout.
class LeafWidget : public kesto_ui::widget::Widget {
public:
    void apply_layout(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y) override
    {
        if (place_leaf(bounds_, tree, node, origin_x, origin_y)) needs_redraw_ = true;
    }
    kesto_ui::Rect bounds() const override { return bounds_; }
    bool needs_redraw() const override { return needs_redraw_; }
    void mark_drawn() override { needs_redraw_ = false; }
    bool is_layout_dirty() const override { return bounds_.is_zero(); }

protected:
    kesto_ui::Rect bounds_;
    bool needs_redraw_ = true;
};

} // namespace ambro::widgets
