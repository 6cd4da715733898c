#pragma once

#include "kesto_net/http/response.hpp"

#include <cstddef>
#include <functional>
#include <optional>

namespace kesto_net::http::detail {

// What curl's callbacks learn of the reply, and whether they stopped it on purpose.
struct Progress {
    bool stop_after_headers = false;
    bool follow = false;
    std::size_t cap = 0;
    std::optional<std::size_t> read_at_most;
    const std::function<bool(const Response&)>* stop_when = nullptr;

    Response response;
    bool saw_location = false;
    bool headers_done = false; // the final response's header block is complete
    bool enough = false;       // stopped on purpose: what we have is the answer
    bool over_cap = false;
};

// curl header and body callbacks; `user` is the Progress.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user);
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user);

} // namespace kesto_net::http::detail
