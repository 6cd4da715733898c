#pragma once

#include "loopback/recorded_request.hpp"
#include "loopback/reply.hpp"
#include "loopback/tls_identity.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace loopback {

namespace detail {
struct ServerState;
}

using Handler = std::function<Reply(const RecordedRequest&)>;

struct ServerOptions {
    std::optional<TlsIdentity> tls;
    // Bound of every wait on a client: idle keep-alive, a slow request, a blocked write.
    std::chrono::milliseconds io_timeout{10'000};
};

// HTTP/1.1 on 127.0.0.1 with an ephemeral port, one connection thread each, keep-alive. Requests
// are answered from the routes by path (404 when none matches) and recorded as they arrived.
class Server {
public:
    explicit Server(ServerOptions options = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool ok() const;
    const std::string& error() const;

    void route(std::string path, Reply reply);
    void route(std::string path, Handler handler);

    std::uint16_t port() const;
    std::string origin() const; // "http://127.0.0.1:<port>" or https
    std::string url(std::string_view target) const;

    std::vector<RecordedRequest> requests() const;
    std::size_t count(std::string_view path) const;
    std::size_t connections() const;
    bool wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    std::shared_ptr<detail::ServerState> state_;
};

} // namespace loopback
