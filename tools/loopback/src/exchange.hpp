#pragma once

#include "loopback/recorded_request.hpp"
#include "loopback/reply.hpp"
#include "stream.hpp"

#include <chrono>
#include <optional>
#include <string>

namespace loopback {

struct Connection {
    Stream& stream;
    std::string buffered; // bytes read past the previous request
    std::size_t id;
    std::chrono::milliseconds io_timeout;
    const std::atomic<bool>* stopping;

    Wait wait() const { return {std::chrono::steady_clock::now() + io_timeout, stopping}; }
};

// The next request of the connection; empty at its end, on a malformed request or on time-out.
std::optional<RecordedRequest> read_request(Connection& connection);

// Plays the reply with its fault; false when the connection must close afterwards.
bool write_reply(Connection& connection, const Reply& reply);

bool wants_close(const RecordedRequest& request);

} // namespace loopback
