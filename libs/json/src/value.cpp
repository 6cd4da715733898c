/*
 * Counts the items of an array or the members of an object by stepping along the tape.
 */
#include "json/value.hpp"

namespace json {

std::size_t Value::walked_size() const
{
    char t = type();
    std::size_t walked = 0;
    std::size_t end = tape_->after(index_) - 1;
    // In an object `at` stands on a key, so each step goes past the value after it.
    for (std::size_t at = index_ + 1; at < end; at = tape_->after(t == '{' ? at + 1 : at)) ++walked;
    return walked;
}

} // namespace json
