#include "app/back_stack.hpp"

namespace ambro::app {

void BackStack::push(ViewRoute route)
{
    if (std::holds_alternative<route::Search>(current_) && std::holds_alternative<route::Search>(route)) {
        if (!earlier_.empty() && earlier_.back() == route) earlier_.pop_back();
        current_ = std::move(route);
        return;
    }
    if (route == current_) return;
    earlier_.push_back(std::move(current_));
    current_ = std::move(route);
}

std::optional<ViewRoute> BackStack::pop()
{
    if (earlier_.empty()) return std::nullopt;
    current_ = std::move(earlier_.back());
    earlier_.pop_back();
    return current_;
}

} // namespace ambro::app
