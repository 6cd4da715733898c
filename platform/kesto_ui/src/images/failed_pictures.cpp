// The pauses between the loads of a picture that keeps failing.
#include "images/failed_pictures.hpp"

#include <algorithm>

namespace kesto_ui::image_store {

void FailedPictures::failed(const std::string& url, bool answered, TimePoint now)
{
    auto it = failures_.find(url);
    if (it == failures_.end()) {
        if (pauses_.max_remembered == 0) return;
        // Only a new URL needs room; one already remembered is updated in place even when the map
        // is full.
        if (failures_.size() >= pauses_.max_remembered) {
            auto soonest = std::ranges::min_element(
                failures_, [](const auto& a, const auto& b) { return a.second.retry_at < b.second.retry_at; });
            failures_.erase(soonest);
        }
        it = failures_.emplace(url, Failure{}).first;
    }
    Failure& failure = it->second;
    failure.in_a_row = std::min(failure.in_a_row + 1, 32u);
    auto pause = pauses_.first;
    // With a first pause of 30 s and a longest of 300 s, failures in a row wait 30, 60, 120, 240
    // and then 300 s, the fifth being 480 cut down. Stopping at `longest` also keeps the doubling
    // from running on towards overflow.
    for (unsigned i = 1; i < failure.in_a_row && pause < pauses_.longest; ++i) pause *= 2;
    failure.retry_at = now + std::min(pause, pauses_.longest);
    failure.answered = answered;
    // A new pause starts unwanted: its end wakes nobody unless the picture is asked for again
    // meanwhile.
    failure.wanted = false;
}

void FailedPictures::loaded(std::string_view url)
{
    if (auto it = failures_.find(url); it != failures_.end()) failures_.erase(it);
}

void FailedPictures::answered(TimePoint now)
{
    for (auto& [url, failure] : failures_) {
        if (failure.answered || failure.hurried) continue;
        failure.hurried = true;
        // The minimum leaves a pause that is already over as it was.
        failure.retry_at = std::min(failure.retry_at, now);
    }
}

FailedPictures::Asked FailedPictures::ask(std::string_view url, TimePoint now)
{
    auto it = failures_.find(url);
    if (it == failures_.end() || it->second.retry_at <= now) return Asked::Due;
    if (it->second.wanted) return Asked::Waiting;
    it->second.wanted = true;
    return Asked::NowWanted;
}

std::optional<TimePoint> FailedPictures::next_wanted() const
{
    std::optional<TimePoint> next;
    for (const auto& [url, failure] : failures_) {
        if (failure.wanted && (!next || failure.retry_at < *next)) next = failure.retry_at;
    }
    return next;
}

bool FailedPictures::take_wanted_due(TimePoint now)
{
    bool any = false;
    for (auto& [url, failure] : failures_) {
        // A pause ending exactly at `now` counts as over, as it does in `ask`, so a picture
        // reported here is Due when asked for next.
        if (!failure.wanted || failure.retry_at > now) continue;
        failure.wanted = false;
        any = true;
    }
    return any;
}

} // namespace kesto_ui::image_store
