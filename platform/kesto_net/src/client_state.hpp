#pragma once

#include "kesto_net/http/client.hpp"

#include <curl/curl.h>

#include <array>
#include <mutex>

namespace kesto_net::http::detail {

// What every copy of a Client shares: its settings and a curl share handle, so that connections,
// DNS answers and TLS sessions are reused across requests and threads.
struct ClientState {
    explicit ClientState(ClientSettings settings);
    ~ClientState();
    ClientState(const ClientState&) = delete;
    ClientState& operator=(const ClientState&) = delete;

    ClientSettings settings;
    CURLSH* share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
};

std::expected<Response, HttpError> perform(const ClientState& state, const Request& request);

} // namespace kesto_net::http::detail
