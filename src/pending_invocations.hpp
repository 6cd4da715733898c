#pragma once

#include "intent.hpp"

#include <utility>
#include <vector>

namespace ambro {

// The intents queued by controls while one event is routed, in push order. UI thread only.
class PendingInvocations {
public:
    void push_invocation(ControlIntent intent) { queued_.push_back(std::move(intent)); }

    // All queued intents in push order; the queue is left empty.
    std::vector<ControlIntent> take_invocations() { return std::exchange(queued_, {}); }

private:
    std::vector<ControlIntent> queued_;
};

} // namespace ambro
