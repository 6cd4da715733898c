#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace loopback {

struct HeaderLine {
    std::string name;
    std::string value;

    bool operator==(const HeaderLine&) const = default;
};

// Waits before answering normally.
struct Delay {
    std::chrono::milliseconds wait;
};
// Sends the status line and headers (announcing the body), then goes silent and finally closes.
struct StallAfterHeaders {
    std::chrono::milliseconds wait;
};
// Announces the whole body, sends the first half of it, then goes silent and finally closes.
struct StallMidBody {
    std::chrono::milliseconds wait;
};
// Reads the request and closes without a byte of reply.
struct CloseBeforeReply {};
// Announces the whole body, sends half of it and closes.
struct CloseMidBody {};
// Answers 200 with `total_bytes` of body whatever Range asked for, until the client goes away.
struct StreamIgnoringRange {
    std::size_t total_bytes;
};

using Fault = std::variant<std::monostate, Delay, StallAfterHeaders, StallMidBody, CloseBeforeReply, CloseMidBody,
                           StreamIgnoringRange>;

struct Reply {
    int status = 200;
    std::string reason; // empty: the usual phrase of the status, or "Status"
    std::vector<HeaderLine> headers;
    std::string body;
    Fault fault;

    static Reply text(int status, std::string body) { return Reply{status, "", {}, std::move(body), {}}; }
};

} // namespace loopback
