#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace ambro::backend::live {

// The last reply of one kind, shared by the consumers of one page: a watch page's details, related
// videos and comments come from one `next`, a search's videos and its items by kind from one
// `search`. A reply older than `keep` is asked again; a failure is shared by the consumers of the
// need it failed for, and the next need asks again.
template <class Result>
class ReplyMemo {
public:
    using Clock = std::chrono::steady_clock;

    explicit ReplyMemo(Clock::duration keep) : keep_(keep) {}

    template <class Fetch>
    Result get(std::string_view key, Fetch fetch)
    {
        Clock::time_point now = Clock::now();
        if (held_ && held_->key == key && (!held_->result || now - held_->taken < keep_)) return held_->result;
        Result fresh = fetch();
        held_ = Held{std::string(key), now, fresh};
        return fresh;
    }

    // A new need begins: a page that failed is asked again.
    void forget_failure()
    {
        if (held_ && !held_->result) held_.reset();
    }

private:
    struct Held {
        std::string key;
        Clock::time_point taken;
        Result result;
    };

    Clock::duration keep_;
    std::optional<Held> held_;
};

} // namespace ambro::backend::live
