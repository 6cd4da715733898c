#pragma once

// Asks the fetch worker about the items the user holds (queued and watched videos, subscribed
// channels), a few at a time, so a library of thousands of channels neither floods the service
// nor holds the user's own requests behind it: the worker answers in order. What the model does
// not know goes first, then a refresh of what the cache brought (a video only once its record is
// a week old); each once per run.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace ambro::app {

struct HeldItem {
    enum class Kind : std::uint8_t { Video, Channel };
    Kind kind = Kind::Video;
    // A video id, or a subscription entry's channel id, handle or link.
    std::string id;
    friend auto operator<=>(const HeldItem&, const HeldItem&) = default;
};

class LibraryRefresh {
public:
    // Requests out at once: the worker keeps busy between answers, and a user's request waits
    // behind no more than these.
    static constexpr std::size_t window = 2;
    // Failures in a row, none answered, after which the service is taken to be out of reach.
    static constexpr std::size_t give_up_after = 4;

    // Queues what was not offered before in this run: the unknown items before the known ones.
    void offer(const std::vector<HeldItem>& unknown, const std::vector<HeldItem>& known);
    // The next items to ask for, as many as the window has room for; none once it gave up.
    std::vector<HeldItem> next();
    // An answer, found or not; whether it was for an item out. Anything found resets the failures.
    bool answered(const HeldItem& item, bool found);
    // After `give_up_after` failures in a row: the items left unasked (and offered since), each
    // handed out once.
    std::vector<HeldItem> take_abandoned();
    // The service answered again: what was abandoned is asked for after all.
    void resume();
    // Items of the kind still to ask or out (not those abandoned).
    bool pending(HeldItem::Kind kind) const;
    std::size_t out() const { return out_.size(); }

private:
    std::set<HeldItem> offered_;
    std::deque<HeldItem> waiting_;
    std::vector<HeldItem> out_;
    std::vector<HeldItem> abandoned_;
    std::size_t handed_out_ = 0;
    std::size_t failures_ = 0;
    bool gave_up_ = false;
};

} // namespace ambro::app
