#include "app/library_refresh.hpp"

#include <algorithm>

namespace ambro::app {

void LibraryRefresh::offer(const std::vector<HeldItem>& unknown, const std::vector<HeldItem>& known)
{
    // Unknown items jump the refreshes already waiting: a row without a title matters more.
    std::vector<HeldItem> first;
    for (const HeldItem& item : unknown)
        if (offered_.insert(item).second) first.push_back(item);
    std::vector<HeldItem> later;
    for (const HeldItem& item : known)
        if (offered_.insert(item).second) later.push_back(item);
    if (gave_up_) {
        abandoned_.insert(abandoned_.end(), first.begin(), first.end());
        abandoned_.insert(abandoned_.end(), later.begin(), later.end());
        return;
    }
    waiting_.insert(waiting_.begin(), first.begin(), first.end());
    waiting_.insert(waiting_.end(), later.begin(), later.end());
}

std::vector<HeldItem> LibraryRefresh::next()
{
    std::vector<HeldItem> asks;
    while (!gave_up_ && out_.size() < window && !waiting_.empty()) {
        out_.push_back(waiting_.front());
        asks.push_back(std::move(waiting_.front()));
        waiting_.pop_front();
    }
    return asks;
}

bool LibraryRefresh::answered(const HeldItem& item, bool found)
{
    auto at = std::ranges::find(out_, item);
    if (found) failures_ = 0;
    if (at == out_.end()) return false;
    out_.erase(at);
    if (!found && ++failures_ >= give_up_after && !gave_up_) {
        gave_up_ = true;
        abandoned_.insert(abandoned_.end(), waiting_.begin(), waiting_.end());
        waiting_.clear();
    }
    return true;
}

std::vector<HeldItem> LibraryRefresh::take_abandoned()
{
    std::vector<HeldItem> taken(abandoned_.begin() + static_cast<std::ptrdiff_t>(handed_out_), abandoned_.end());
    handed_out_ = abandoned_.size();
    return taken;
}

void LibraryRefresh::resume()
{
    if (!gave_up_) return;
    gave_up_ = false;
    failures_ = 0;
    waiting_.insert(waiting_.end(), abandoned_.begin(), abandoned_.end());
    abandoned_.clear();
    handed_out_ = 0;
}

bool LibraryRefresh::pending(HeldItem::Kind kind) const
{
    auto of_kind = [&](const HeldItem& item) { return item.kind == kind; };
    return std::ranges::any_of(out_, of_kind) || std::ranges::any_of(waiting_, of_kind);
}

} // namespace ambro::app
