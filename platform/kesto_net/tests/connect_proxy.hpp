/*
 * The constructor binds a loopback listener and starts one thread, which accepts a client, reads
 * its request head, connects to the port named there, answers 200 and copies bytes both ways until
 * one end closes. Waits for input poll in 50 ms steps and recheck the stop flag, so the destructor
 * can join the thread without having to wake it. The port is set before the thread starts, and the
 * tunnel count is atomic, so a test may read both while the proxy runs.
 */
#pragma once

// A loopback HTTP proxy that serves CONNECT tunnels to 127.0.0.1 only, one client at a time:
// enough to see what a client makes of a proxy's own reply.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

namespace kesto_net::http {

class ConnectProxy {
public:
    ConnectProxy()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The zeroed port asks the kernel for a free one, and getsockname reads it back. A failure
        // here leaves port_ at 0 and starts no thread, which is what ok() reports.
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 4) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~ConnectProxy()
    {
        // The flag comes before the join, which would otherwise never return; the listener is
        // closed last because the thread polls it until then.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    ConnectProxy(const ConnectProxy&) = delete;
    ConnectProxy& operator=(const ConnectProxy&) = delete;

    bool ok() const { return port_ != 0; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int tunnels() const { return tunnels_; }

private:
    // False means only that the proxy is stopping. A hang-up or an error also counts as readable,
    // so the caller's next accept or recv finds out.
    bool readable(int fd)
    {
        pollfd entry{fd, POLLIN, 0};
        while (!stop_) {
            if (::poll(&entry, 1, 50) > 0) return true;
        }
        return false;
    }

    void serve()
    {
        while (readable(listener_)) {
            int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            tunnel(client);
            ::close(client);
        }
    }

    void tunnel(int client)
    {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 8192 && readable(client)) {
            ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        constexpr std::string_view prefix = "CONNECT 127.0.0.1:";
        if (!head.starts_with(prefix)) return;
        // The number ends at the first non-digit: "8443 HTTP/1.1" gives 8443.
        int port = std::stoi(head.substr(prefix.size()));
        int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        if (::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(upstream);
            return;
        }
        constexpr std::string_view established = "HTTP/1.1 200 Connection established\r\n\r\n";
        ::send(client, established.data(), established.size(), MSG_NOSIGNAL);
        // Counted only once the upstream connection stands, so a refused target adds nothing.
        ++tunnels_;
        pollfd ends[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
        while (!stop_) {
            if (::poll(ends, 2, 50) <= 0) continue;
            for (int i = 0; i < 2; ++i) {
                // A hang-up is read too, so bytes still queued are forwarded before recv returns
                // 0. The end of either direction ends the whole tunnel.
                if (!(ends[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                ssize_t n = ::recv(ends[i].fd, buffer, sizeof buffer, 0);
                if (n <= 0 || ::send(ends[1 - i].fd, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) {
                    ::close(upstream);
                    return;
                }
            }
        }
        ::close(upstream);
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_ = false;
    std::atomic<int> tunnels_ = 0;
    std::thread thread_;
};

} // namespace kesto_net::http
