// The notices kept above every page that come from the window: the launcher's (a reset library, a
// library that cannot be saved).
#include "app/app.hpp"

namespace ambro::app {

void AmbroApp::take_frame_notices(const kesto_ui::widget::FrameContext& frame)
{
    if (frame.notice) {
        navigation_->add_window_notice(*frame.notice);
        structure_dirty_ = true;
    }
    if (navigation_->set_save_problem(frame.save_problem)) structure_dirty_ = true;
}

} // namespace ambro::app
