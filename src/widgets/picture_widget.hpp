#pragma once

#include "widgets/leaf_widget.hpp"
#include "widgets/picture_slot.hpp"

#include <kesto_ui/widgets/contexts.hpp>

namespace ambro::widgets {

// A leaf that shows a remote picture. While the picture has not come, every frame's sync asks the
// store for it if the leaf lies within the frame's reach (on screen or a screen ahead); once
// placed somewhere new it wants one more frame, so that a picture that just came into reach is
// asked for at once, not when something else wakes the loop.
class PictureWidget : public LeafWidget {
public:
    void sync(kesto_ui::widget::FrameContext& frame) override;
    void apply_layout(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y) override;
    bool needs_animation_frame() const override { return !considered_ && picture_.waiting(); }
    // No store, no address, or a picture that came: nothing left to ask the store for.
    bool is_inert() const override { return !picture_.waiting(); }
    // Out of reach a sync asks the store nothing, and once synced there no frame is wanted.
    bool rests_out_of_reach() const override { return true; }

    const std::string& url() const { return picture_.url; }
    bool has_picture() const { return picture_.image != nullptr; }

protected:
    PictureSlot picture_;

private:
    // Whether a sync has seen the leaf where it lies now.
    bool considered_ = false;
};

} // namespace ambro::widgets
