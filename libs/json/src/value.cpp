#include "json/value.hpp"

namespace json {

std::size_t Value::size() const
{
    char t = type();
    if (t != '[' && t != '{') return 0;
    // The count saturates for a container of 2^24 or more children; walk those instead.
    constexpr std::uint64_t saturated = 0xFFFFFF;
    std::uint64_t count = (tape_->words[index_] >> 32) & saturated;
    if (count < saturated) return static_cast<std::size_t>(count);
    std::size_t walked = 0;
    std::size_t end = tape_->after(index_) - 1;
    for (std::size_t at = index_ + 1; at < end; at = tape_->after(t == '{' ? at + 1 : at)) ++walked;
    return walked;
}

} // namespace json
