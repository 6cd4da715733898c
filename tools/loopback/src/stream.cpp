/*
 * Provides plain and TLS streams over a non-blocking socket. Both work alike: try the call, and if
 * it would block, wait for the socket in wait_ready and try again. Each stream closes its
 * descriptor when destroyed.
 */
#include "stream.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace loopback {
namespace {

using namespace std::chrono_literals;

class PlainStream final : public Stream {
public:
    explicit PlainStream(int fd) : fd_(fd) {}
    ~PlainStream() override { ::close(fd_); }

    long read_some(char* data, std::size_t size, const Wait& wait) override
    {
        for (;;) {
            ssize_t n = ::recv(fd_, data, size, 0);
            if (n >= 0) return n;
            if (errno != EAGAIN && errno != EINTR) return -1;
            if (!wait_ready(fd_, POLLIN, wait)) return -1;
        }
    }

    bool write_all(std::string_view data, const Wait& wait) override
    {
        while (!data.empty()) {
            // MSG_NOSIGNAL makes a hang-up by the client an error return instead of a SIGPIPE. A
            // send may take only part of the data; the loop goes on with the rest.
            ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
            if (n > 0) {
                data.remove_prefix(static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
            if (!wait_ready(fd_, POLLOUT, wait)) return false;
        }
        return true;
    }

private:
    int fd_;
};

class TlsStream final : public Stream {
public:
    TlsStream(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
    ~TlsStream() override
    {
        // SSL_set_fd leaves the descriptor open when the SSL object is freed, so it is closed
        // separately.
        SSL_free(ssl_);
        ::close(fd_);
    }

    long read_some(char* data, std::size_t size, const Wait& wait) override
    {
        for (;;) {
            int n = SSL_read(ssl_, data, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
            if (n > 0) return n;
            int error = SSL_get_error(ssl_, n);
            if (error == SSL_ERROR_ZERO_RETURN) return 0;
            if (!retry(error, wait)) return -1;
        }
    }

    bool write_all(std::string_view data, const Wait& wait) override
    {
        while (!data.empty()) {
            int n = SSL_write(ssl_, data.data(), static_cast<int>(std::min<std::size_t>(data.size(), 1 << 20)));
            if (n > 0) {
                data.remove_prefix(static_cast<std::size_t>(n));
                continue;
            }
            // `data` is unchanged after a failed attempt, so the next SSL_write repeats the same
            // arguments, as OpenSSL requires.
            if (!retry(SSL_get_error(ssl_, n), wait)) return false;
        }
        return true;
    }

    bool handshake(const Wait& wait)
    {
        for (;;) {
            int n = SSL_accept(ssl_);
            if (n == 1) return true;
            if (!retry(SSL_get_error(ssl_, n), wait)) return false;
        }
    }

private:
    // The direction comes from the error, not from the operation: a TLS read may have to wait for
    // writing and a write for reading. Any other error is final.
    bool retry(int error, const Wait& wait)
    {
        if (error == SSL_ERROR_WANT_READ) return wait_ready(fd_, POLLIN, wait);
        if (error == SSL_ERROR_WANT_WRITE) return wait_ready(fd_, POLLOUT, wait);
        return false;
    }

    int fd_;
    SSL* ssl_;
};

} // namespace

bool Wait::over() const { return stopping->load() || std::chrono::steady_clock::now() >= deadline; }

bool wait_ready(int fd, short events, const Wait& wait)
{
    while (!wait.over()) {
        pollfd entry{fd, events, 0};
        // Polls in 20 ms slices so that the stop flag and the deadline are noticed soon. A hang-up
        // also counts as ready; the caller's next socket call then reports it.
        int ready = ::poll(&entry, 1, 20);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
    return false;
}

std::unique_ptr<Stream> plain_stream(int fd) { return std::make_unique<PlainStream>(fd); }

std::unique_ptr<Stream> tls_stream(int fd, SSL_CTX* context, const Wait& wait)
{
    SSL* ssl = SSL_new(context);
    if (!ssl) {
        ::close(fd);
        return nullptr;
    }
    SSL_set_fd(ssl, fd);
    // From here the stream owns both the SSL object and the descriptor, so a failed handshake
    // frees them on return; the path above has to close the descriptor itself.
    auto stream = std::make_unique<TlsStream>(fd, ssl);
    if (!stream->handshake(wait)) return nullptr;
    return stream;
}

} // namespace loopback
