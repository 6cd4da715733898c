/*
 * Runs an HTTP server on a loopback port for tests. The constructor prepares TLS if asked, binds
 * and starts an accept thread, which starts one thread per connection. That thread reads a
 * request, records it, finds a handler by path and writes the reply, over and over until the
 * connection must close. The threads share one ServerState: its mutex guards routes, records and
 * the connection list, and its atomic flag ends their loops.
 */
#include "loopback/server.hpp"

#include "exchange.hpp"
#include "stream.hpp"

#include <fmt/format.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace loopback {

// The options, error, listening socket, port and TLS context are set before the accept thread
// starts and stay unchanged while threads run, so they are read without the mutex.
struct detail::ServerState {
    ServerOptions options;
    std::string error;
    int listen_fd = -1;
    std::uint16_t port = 0;
    SSL_CTX* tls = nullptr;
    std::atomic<bool> stopping{false};

    mutable std::mutex mutex;
    mutable std::condition_variable recorded;
    std::map<std::string, Handler, std::less<>> routes;
    std::vector<RecordedRequest> requests;
    std::size_t connections = 0;
    std::vector<std::thread> connection_threads;
    std::thread acceptor;

    ~ServerState()
    {
        if (listen_fd >= 0) ::close(listen_fd);
        // SSL_CTX_free accepts null, so a plain server needs no test here.
        SSL_CTX_free(tls);
    }
};

namespace {

std::string openssl_error()
{
    // This text remains when OpenSSL has no error queued.
    char text[256] = "unknown TLS error";
    if (unsigned long code = ERR_get_error()) ERR_error_string_n(code, text, sizeof text);
    return text;
}

SSL_CTX* server_context(const TlsIdentity& identity, std::string& error)
{
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    // These BIOs read the PEM strings in place without copying, so `identity` must outlive them.
    BIO* cert_bio = BIO_new_mem_buf(identity.certificate_pem.data(), static_cast<int>(identity.certificate_pem.size()));
    BIO* key_bio = BIO_new_mem_buf(identity.private_key_pem.data(), static_cast<int>(identity.private_key_pem.size()));
    X509* cert = PEM_read_bio_X509(cert_bio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(key_bio, nullptr, nullptr, nullptr);
    bool ok = context && cert && key && SSL_CTX_use_certificate(context, cert) == 1 &&
              SSL_CTX_use_PrivateKey(context, key) == 1 && SSL_CTX_check_private_key(context) == 1;
    if (!ok) error = fmt::format("TLS set-up: {}", openssl_error());
    // The context holds its own references to the certificate and key, so both are released here
    // on success as well as on failure.
    X509_free(cert);
    EVP_PKEY_free(key);
    BIO_free(cert_bio);
    BIO_free(key_bio);
    if (ok) return context;
    SSL_CTX_free(context);
    return nullptr;
}

void block_sigpipe()
{
    // TLS writes go through write(2): a client that hangs up must not kill the test process.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

Handler handler_for(detail::ServerState& state, const std::string& path);

void serve(detail::ServerState& state, int fd, std::size_t id)
{
    // A signal mask belongs to one thread, so each connection thread sets its own and the test's
    // threads keep theirs.
    block_sigpipe();
    Wait handshake{std::chrono::steady_clock::now() + state.options.io_timeout, &state.stopping};
    auto stream = state.tls ? tls_stream(fd, state.tls, handshake) : plain_stream(fd);
    if (!stream) return;
    Connection connection{*stream, {}, id, state.options.io_timeout, &state.stopping};
    while (!state.stopping) {
        auto request = read_request(connection);
        if (!request) return;
        {
            // Recording comes before the reply, so a client that has its answer will find its
            // request in requests(). The lock ends with this block because handler_for takes the
            // same mutex.
            std::lock_guard lock(state.mutex);
            state.requests.push_back(*request);
        }
        state.recorded.notify_all();
        Handler handler = handler_for(state, request->path);
        Reply reply = handler ? handler(*request) : Reply::text(404, "not found");
        if (!write_reply(connection, reply) || wants_close(*request)) return;
    }
}

// Returns a copy, so the handler runs outside the lock: it may call route() or requests() itself,
// and a slow one does not hold up other connections. Handlers can run on several threads at once.
Handler handler_for(detail::ServerState& state, const std::string& path)
{
    std::lock_guard lock(state.mutex);
    auto found = state.routes.find(path);
    return found == state.routes.end() ? Handler{} : found->second;
}

void accept_loop(detail::ServerState& state)
{
    while (!state.stopping) {
        pollfd entry{state.listen_fd, POLLIN, 0};
        // The 20 ms limit lets the loop notice the stop flag even when no client connects.
        if (::poll(&entry, 1, 20) <= 0) continue;
        // The streams rely on a non-blocking socket: their calls must return at once so that
        // waiting happens under a deadline.
        int fd = ::accept4(state.listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(state.mutex);
        std::size_t id = ++state.connections;
        state.connection_threads.emplace_back([&state, fd, id] { serve(state, fd, id); });
    }
}

// Returns an empty string on success, otherwise the step that failed. The socket is stored in the
// state first, so the state's destructor closes it after a failure too.
std::string listen_on_loopback(detail::ServerState& state)
{
    state.listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (state.listen_fd < 0) return "socket failed";
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free one; getsockname below reads back which.
    address.sin_port = 0;
    if (::bind(state.listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return "bind failed";
    if (::listen(state.listen_fd, 64) != 0) return "listen failed";
    socklen_t length = sizeof address;
    if (::getsockname(state.listen_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return "getsockname failed";
    state.port = ntohs(address.sin_port);
    return {};
}

} // namespace

Server::Server(ServerOptions options) : state_(std::make_shared<detail::ServerState>())
{
    state_->options = std::move(options);
    if (state_->options.tls) {
        state_->tls = server_context(*state_->options.tls, state_->error);
        // After a failure here or below no accept thread exists, which is why the destructor tests
        // joinable().
        if (!state_->tls) return;
    }
    state_->error = listen_on_loopback(*state_);
    if (!state_->error.empty()) return;
    // A plain pointer is enough, because ~Server joins this thread before it gives up the state.
    state_->acceptor = std::thread([state = state_.get()] { accept_loop(*state); });
}

Server::~Server()
{
    state_->stopping = true;
    // The accept thread goes first: it alone adds connection threads, so after this join the list
    // is final.
    if (state_->acceptor.joinable()) state_->acceptor.join();
    std::vector<std::thread> threads;
    {
        // Takes the threads out under the lock but joins them without it, since a connection
        // thread may still need the mutex to record a request or find its handler.
        std::lock_guard lock(state_->mutex);
        threads.swap(state_->connection_threads);
    }
    for (auto& thread : threads) thread.join();
}

bool Server::ok() const { return state_->error.empty(); }
const std::string& Server::error() const { return state_->error; }

void Server::route(std::string path, Reply reply)
{
    route(std::move(path), [reply = std::move(reply)](const RecordedRequest&) { return reply; });
}

// Replaces an earlier route for the same path and may be called while the server runs; the next
// lookup sees it.
void Server::route(std::string path, Handler handler)
{
    std::lock_guard lock(state_->mutex);
    state_->routes[std::move(path)] = std::move(handler);
}

std::uint16_t Server::port() const { return state_->port; }

std::string Server::origin() const
{
    return fmt::format("{}://127.0.0.1:{}", state_->tls ? "https" : "http", state_->port);
}

std::string Server::url(std::string_view target) const { return origin() + std::string(target); }

std::vector<RecordedRequest> Server::requests() const
{
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

std::size_t Server::count(std::string_view path) const
{
    std::lock_guard lock(state_->mutex);
    return static_cast<std::size_t>(std::count_if(state_->requests.begin(), state_->requests.end(),
                                                  [&](const RecordedRequest& r) { return r.path == path; }));
}

std::size_t Server::connections() const
{
    std::lock_guard lock(state_->mutex);
    return state_->connections;
}

// Counts every request since the start, whatever its path, so it returns true at once if enough
// have already arrived. False means the time ran out.
bool Server::wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(state_->mutex);
    return state_->recorded.wait_for(lock, timeout, [&] { return state_->requests.size() >= count; });
}

} // namespace loopback
