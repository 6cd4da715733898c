// The notices kept above every page that come from the window: the launcher's (a reset library, a
// library that cannot be saved) and a system library that cannot be used.
#include "app/app.hpp"

#include <fmt/format.h>

namespace ambro::app {

std::string network_library_text(std::string_view detail)
{
    // The oldest libcurl with every entry point the HTTP client binds.
    return fmt::format("The network library cannot be used: {}. Install libcurl 7.80 or newer.", detail);
}

void AmbroApp::take_frame_notices(const kesto_ui::widget::FrameContext& frame)
{
    if (frame.notice) {
        model_->lasting_notices.push_back(*frame.notice);
        structure_dirty_ = true;
    }
    if (frame.save_problem != model_->save_problem) {
        model_->save_problem = frame.save_problem;
        structure_dirty_ = true;
    }
}

} // namespace ambro::app
