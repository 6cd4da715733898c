#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace ambro::backend::live {

// The last successful reply of one kind, shared by the consumers of one page: a watch page's
// details, related videos and comments come from one `next`, a search's videos and its items
// by kind from one `search`. A reply older than `keep` is asked again.
template <class Reply>
class ReplyMemo {
public:
    using Clock = std::chrono::steady_clock;

    explicit ReplyMemo(Clock::duration keep) : keep_(keep) {}

    template <class Fetch>
    auto get(std::string_view key, Fetch fetch) -> decltype(fetch())
    {
        Clock::time_point now = Clock::now();
        if (held_ && held_->key == key && now - held_->taken < keep_) return held_->reply;
        auto fresh = fetch();
        if (fresh) {
            held_ = Held{std::string(key), now, *fresh};
        } else {
            held_.reset();
        }
        return fresh;
    }

private:
    struct Held {
        std::string key;
        Clock::time_point taken;
        Reply reply;
    };

    Clock::duration keep_;
    std::optional<Held> held_;
};

} // namespace ambro::backend::live
