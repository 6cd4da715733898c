#pragma once

#include "library/vocabulary.hpp"

#include <optional>
#include <vector>

namespace ambro::app {

// Where the user has been: the current route and the earlier ones, newest last.
class BackStack {
public:
    explicit BackStack(ViewRoute current = route::Home{}) : current_(std::move(current)) {}

    const ViewRoute& current() const { return current_; }
    const std::vector<ViewRoute>& earlier() const { return earlier_; }
    bool can_go_back() const { return !earlier_.empty(); }

    // One search replaces another, so going back leaves the search; a route equal to the
    // current one changes nothing.
    void push(ViewRoute route);
    // The new current route, or none when there is nothing earlier.
    std::optional<ViewRoute> pop();

private:
    ViewRoute current_;
    std::vector<ViewRoute> earlier_;
};

} // namespace ambro::app
