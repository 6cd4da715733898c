#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace skelda::util {

// Up to N values in place and the rest in a list: for the runs of one text, one or two as a
// rule, where a block of their own would cost more than reading them.
template <class T, std::size_t N>
class Few {
public:
    void clear()
    {
        held_count_ = 0;
        spilled_.clear();
    }
    void reserve(std::size_t count)
    {
        if (count > N) spilled_.reserve(count);
    }
    T& emplace_back()
    {
        if (spilled_.empty() && held_count_ < N) {
            held_[held_count_] = T{};
            return held_[held_count_++];
        }
        if (spilled_.empty()) spilled_.assign(held_.begin(), held_.begin() + held_count_);
        return spilled_.emplace_back();
    }
    void push_back(const T& value) { emplace_back() = value; }
    void pop_back()
    {
        if (spilled_.empty()) {
            --held_count_;
        } else {
            spilled_.pop_back();
            if (spilled_.empty()) held_count_ = 0;
        }
    }

    std::span<T> items() { return spilled_.empty() ? std::span<T>(held_.data(), held_count_) : std::span<T>(spilled_); }
    std::span<const T> items() const
    {
        return spilled_.empty() ? std::span<const T>(held_.data(), held_count_) : std::span<const T>(spilled_);
    }

private:
    std::array<T, N> held_{};
    std::size_t held_count_ = 0;
    // Once used, holds every value.
    std::vector<T> spilled_;
};

} // namespace skelda::util
