#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string_view>

namespace loopback {

// Every wait ends at its deadline or as soon as the server is stopping.
struct Wait {
    std::chrono::steady_clock::time_point deadline;
    const std::atomic<bool>* stopping;

    bool over() const;
};

bool wait_ready(int fd, short events, const Wait& wait);

// A connection's byte stream, plain or TLS, over a non-blocking socket it owns.
class Stream {
public:
    virtual ~Stream() = default;

    // Bytes read (> 0), 0 at the end of the stream, -1 on failure or when the wait is over.
    virtual long read_some(char* data, std::size_t size, const Wait& wait) = 0;
    virtual bool write_all(std::string_view data, const Wait& wait) = 0;
};

std::unique_ptr<Stream> plain_stream(int fd);
// Runs the TLS handshake; empty when it fails.
std::unique_ptr<Stream> tls_stream(int fd, SSL_CTX* context, const Wait& wait);

} // namespace loopback
