// What the user must know about their data stays above every page: a reset library, a history
// owner file kept aside, a library that cannot be saved.
#include "app/app.hpp"

#include <algorithm>

namespace ambro::app {

void AmbroApp::adopt_owner_key()
{
    OwnerIdentity owner = setup_.owner();
    model_.history_owner = std::move(owner.key);
    auto& notice = owner.notice;
    if (notice && std::ranges::find(model_.lasting_notices, *notice) == model_.lasting_notices.end())
        model_.lasting_notices.push_back(std::move(*notice));
}

void AmbroApp::take_frame_notices(const kesto_ui::widget::FrameContext& frame)
{
    if (frame.notice) {
        model_.lasting_notices.push_back(*frame.notice);
        structure_dirty_ = true;
    }
    if (frame.save_problem != model_.save_problem) {
        model_.save_problem = frame.save_problem;
        structure_dirty_ = true;
    }
}

} // namespace ambro::app
