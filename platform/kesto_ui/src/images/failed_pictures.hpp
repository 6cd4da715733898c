// The pictures whose last load failed: when each may be tried again, and which are still wanted.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kesto_ui::image_store {

using TimePoint = std::chrono::steady_clock::time_point;

struct RetryPauses {
    std::chrono::milliseconds first;
    std::chrono::milliseconds longest;
    std::size_t max_remembered;
};

// A failed picture waits a pause that doubles with each failure in a row, so a picture that keeps
// failing costs a few fetches an hour whatever asks for it. One whose origin did not answer at all
// is due at once when a fetch gets a reply, once per failure: the network is back. At most
// `max_remembered` failures are kept; past it the one due soonest is forgotten.
class FailedPictures {
public:
    explicit FailedPictures(RetryPauses pauses) : pauses_(pauses) {}

    void failed(const std::string& url, bool answered, TimePoint now);
    void loaded(std::string_view url);
    // Some origin answered: the failures that had no answer are due now.
    void answered(TimePoint now);

    bool contains(std::string_view url) const { return failures_.find(url) != failures_.end(); }
    enum class Asked { Due, Waiting, NowWanted };
    // Due when `url` may be loaded (it never failed, or its pause is over). A failure that waits out
    // its pause is wanted from then on (NowWanted the first time), so that the pause's end wakes
    // the loop.
    Asked ask(std::string_view url, TimePoint now);
    // The end of the earliest pause of a wanted failure.
    std::optional<TimePoint> next_wanted() const;
    // The wanted failures whose pause ended are no longer wanted; true when there was one.
    bool take_wanted_due(TimePoint now);
    std::size_t size() const { return failures_.size(); }

private:
    struct Failure {
        unsigned in_a_row = 0;
        TimePoint retry_at;
        bool answered = true;
        bool hurried = false; // made due at once by an answer, which happens once per failure
        bool wanted = false;
    };

    RetryPauses pauses_;
    std::map<std::string, Failure, std::less<>> failures_;
};

} // namespace kesto_ui::image_store
