/*
 * Polls for a leaf's picture only once it is placed and within reach.
 */
#include "widgets/picture_widget.hpp"

namespace ambro::widgets {

void PictureWidget::sync(kesto_ui::widget::FrameContext& frame)
{
    // Set before the early returns, so a leaf out of reach also stops asking for frames.
    considered_ = true;
    if (!picture_.waiting() || bounds_.is_zero()) return;
    // Without a reach, no leaf is held back.
    if (frame.reach && frame.reach->overlap_area(bounds_) <= 0) return;
    if (picture_.poll()) needs_redraw_ = true;
}

void PictureWidget::apply_layout(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y)
{
    const kesto_ui::Rect before = bounds_;
    LeafWidget::apply_layout(tree, node, origin_x, origin_y);
    if (bounds_ != before) considered_ = false;
}

} // namespace ambro::widgets
