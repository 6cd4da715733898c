#pragma once

#include <cstddef>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace skelda::util {

// Up to N values in place and the rest in a list: for the runs of one text, one or two as a
// rule, where a block of their own would cost more than reading them.
template <class T, std::size_t N>
class Few {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "values in place are copied as bytes and never destroyed");

public:
    // The places are left unmade until a value goes there: making all N first would clear them
    // for nothing, on every text of a page.
    Few() {}

    void clear()
    {
        held_count_ = 0;
        spilled_.clear();
    }
    void reserve(std::size_t count)
    {
        if (count > N) spilled_.reserve(count);
    }
    template <class... Args>
    T& emplace_back(Args&&... args)
    {
        if (spilled_.empty() && held_count_ < N) {
            return *::new (static_cast<void*>(held_ + held_count_++ * sizeof(T))) T(std::forward<Args>(args)...);
        }
        if (spilled_.empty()) spilled_.assign(held(), held() + held_count_);
        return spilled_.emplace_back(std::forward<Args>(args)...);
    }
    void push_back(const T& value) { emplace_back(value); }
    void pop_back()
    {
        if (spilled_.empty()) {
            --held_count_;
        } else {
            spilled_.pop_back();
            if (spilled_.empty()) held_count_ = 0;
        }
    }

    std::span<T> items() { return spilled_.empty() ? std::span<T>(held(), held_count_) : std::span<T>(spilled_); }
    std::span<const T> items() const
    {
        return spilled_.empty() ? std::span<const T>(held(), held_count_) : std::span<const T>(spilled_);
    }

private:
    T* held() { return std::launder(reinterpret_cast<T*>(held_)); }
    const T* held() const { return std::launder(reinterpret_cast<const T*>(held_)); }

    alignas(T) unsigned char held_[N * sizeof(T)];
    std::size_t held_count_ = 0;
    // Once used, holds every value.
    std::vector<T> spilled_;
};

} // namespace skelda::util
