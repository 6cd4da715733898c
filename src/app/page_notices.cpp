// The notices that belong to the page they were given on, taken away when the route leaves it.
#include "app/app.hpp"

#include <algorithm>

namespace ambro::app {

void AmbroApp::push_page_notice(std::string text)
{
    // Those the notice list no longer holds (it keeps the newest few) are forgotten.
    std::erase_if(page_notices_, [&](const PageNotice& notice) {
        return std::ranges::find(model().screen.notices, notice.text) == model().screen.notices.end();
    });
    page_notices_.push_back({model().screen.route, text});
    navigation_->push_notice(std::move(text));
}

void AmbroApp::drop_left_page_notices()
{
    std::erase_if(page_notices_, [&](const PageNotice& notice) {
        if (notice.route == model().screen.route) return false;
        // The newest of equal texts is the one this notice pushed.
        if (navigation_->drop_notice(notice.text)) structure_dirty_ = true;
        return true;
    });
}

} // namespace ambro::app
