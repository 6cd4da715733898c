#pragma once

#include "api/fetch_worker.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ambro::api {

// Runs the worker on this thread over `requests` until they are answered; its events in order.
inline std::vector<FetchEvent> serve(FetchServices services, std::vector<FetchRequest> requests)
{
    auto request_channel = kesto_runtime::BoundedChannel<FetchRequest>::open(fetch_request_capacity);
    auto event_channel = kesto_runtime::BoundedChannel<FetchEvent>::open(fetch_event_capacity);
    for (auto& request : requests) EXPECT_TRUE(request_channel.sender.try_send(std::move(request)));
    {
        auto done = std::move(request_channel.sender);
    }
    run_fetch_worker(std::move(event_channel.sender), std::move(request_channel.receiver), std::move(services));
    std::vector<FetchEvent> events;
    while (auto event = event_channel.receiver.try_recv()) events.push_back(std::move(*event));
    return events;
}

template <class E>
const E* find_event(const std::vector<FetchEvent>& events)
{
    for (const auto& event : events) {
        if (const E* found = std::get_if<E>(&event)) return found;
    }
    return nullptr;
}

} // namespace ambro::api
