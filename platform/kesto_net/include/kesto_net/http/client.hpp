#pragma once

#include "kesto_net/http/cancel_token.hpp"
#include "kesto_net/http/http_error.hpp"
#include "kesto_net/http/request.hpp"
#include "kesto_net/http/response.hpp"

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace kesto_net::http {

struct ClientSettings {
    std::string user_agent; // empty: no User-Agent header
    std::chrono::milliseconds connect_timeout{10'000};
    std::chrono::milliseconds timeout{30'000}; // the whole request, body included
    // The services' largest replies stay under 6 MB; a caller that needs more says so.
    std::size_t max_body_bytes = 8 * 1024 * 1024;
    long max_redirects = 10;
    std::string ca_file; // empty: the system's trust store
    // Unset: the proxy the environment names (http_proxy, https_proxy, no_proxy). Empty: no proxy,
    // whatever the environment says. Else the proxy URL ("http://127.0.0.1:3128").
    std::optional<std::string> proxy;
    CancelToken cancel; // ends every transfer of the client, now and later
};

namespace detail {
struct ClientState;
}

// Blocking HTTP(S) client; copies share its connections and may be used from any thread, by
// several at once.
// Only http and https are spoken, also after redirects; there is no cookie jar.
class Client {
public:
    std::expected<Response, HttpError> send(const Request& request) const;
    std::expected<Response, HttpError> get(std::string url) const { return send(Request::get(std::move(url))); }

    const ClientSettings& settings() const;

private:
    friend class ClientBuilder;
    explicit Client(std::shared_ptr<const detail::ClientState> state) : state_(std::move(state)) {}

    std::shared_ptr<const detail::ClientState> state_;
};

class ClientBuilder {
public:
    ClientBuilder& user_agent(std::string value);
    ClientBuilder& connect_timeout(std::chrono::milliseconds value);
    ClientBuilder& timeout(std::chrono::milliseconds value);
    ClientBuilder& max_body_bytes(std::size_t value);
    ClientBuilder& max_redirects(long value);
    ClientBuilder& ca_file(std::string path);
    // See ClientSettings::proxy; "" turns the environment's proxy off.
    ClientBuilder& proxy(std::string url);
    ClientBuilder& cancel_with(CancelToken token);

    std::expected<Client, HttpError> build() const;

private:
    ClientSettings settings_;
};

// The preset every caller starts from: 10 s to connect, 30 s per request, an 8 MiB body cap and
// at most 10 redirects; callers add their user agent and usually a shorter time-out.
ClientBuilder blocking_client();

} // namespace kesto_net::http
