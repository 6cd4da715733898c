// The screen state's notices.

#include "library/screen_state.hpp"

#include <algorithm>

namespace ambro {

void ScreenState::push_notice(std::string text)
{
    notices.insert(notices.begin(), std::move(text));
    // New ones enter at the front, so with eight held, a ninth push cuts the oldest off the end.
    if (notices.size() > notice_limit) notices.resize(notice_limit);
}

bool ScreenState::add_lasting_notice(std::string text)
{
    // Only an identical text counts as already told.
    if (std::ranges::find(lasting_notices, text) != lasting_notices.end()) return false;
    lasting_notices.push_back(std::move(text));
    return true;
}

} // namespace ambro
