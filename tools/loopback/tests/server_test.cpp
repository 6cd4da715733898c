/*
 * Drives a live loopback server over real TCP sockets and compares both sides: the bytes the
 * client gets back and the requests the server has stored. The helper sends one whole string, then
 * collects what comes back. Each test starts its own servers, so counts begin at zero.
 */
#include "loopback/server.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace loopback {
namespace {

using namespace std::chrono_literals;

// Sends raw bytes and reads until the server closes or goes quiet for a moment.
std::string exchange_raw(std::uint16_t port, const std::string& bytes)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    std::string reply;
    // MSG_NOSIGNAL turns a closed peer into a send error instead of SIGPIPE, which would end the
    // test process. A failed or short send leaves reply empty.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) {
        char chunk[4096];
        pollfd entry{fd, POLLIN, 0};
        // The 500 ms limit restarts on every pass. A close also wakes poll; recv then returns 0
        // and ends the loop.
        while (::poll(&entry, 1, 500) > 0) {
            ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            reply.append(chunk, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return reply;
}

TEST(LoopbackServer, RecordsRequestsAsTheyArrivedAndAnswersEachInTurn)
{
    Server server;
    ASSERT_TRUE(server.ok()) << server.error();
    Reply moved = Reply::text(302, "");
    server.route("/moved", moved);
    // 600 has no standard reason phrase, so the reply below must fall back to "Status". The
    // repeated header name must stay as two lines.
    Reply odd = Reply::text(600, "odd");
    odd.headers = {{"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}};
    server.route("/odd", odd);

    // Two pipelined requests on one connection, then an unknown path that asks to close.
    std::string reply =
        exchange_raw(server.port(), "GET /moved?x=1 HTTP/1.1\r\nHost: h\r\ncookie: one\r\nCOOKIE: two\r\n\r\n"
                                    "POST /odd HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello"
                                    "GET /nowhere HTTP/1.1\r\nConnection: close\r\n\r\n");

    EXPECT_EQ(reply, "HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n"
                     "HTTP/1.1 600 Status\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\nContent-Length: 3\r\n\r\nodd"
                     "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found");
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].target, "/moved?x=1");
    EXPECT_EQ(seen[0].path, "/moved");
    EXPECT_EQ(seen[0].headers, (std::vector<HeaderLine>{{"Host", "h"}, {"cookie", "one"}, {"COOKIE", "two"}}));
    EXPECT_EQ(seen[1].method, "POST");
    EXPECT_EQ(seen[1].body, "hello");
    // Equal connection ids show that the requests shared one socket.
    EXPECT_EQ(seen[2].connection, seen[0].connection);
    EXPECT_EQ(server.count("/odd"), 1u);
    EXPECT_EQ(server.connections(), 1u);
}

TEST(LoopbackServer, WaitsAreBounded)
{
    Server server;
    ASSERT_TRUE(server.ok()) << server.error();
    EXPECT_FALSE(server.wait_for_requests(1, 50ms));
    // A request whose body never comes is dropped when the server's I/O time-out runs out.
    ServerOptions options;
    // Shorter than the helper's 500 ms poll, so the server gives up on the 7 missing bytes while
    // the client is still waiting.
    options.io_timeout = 200ms;
    Server impatient(options);
    std::string reply = exchange_raw(impatient.port(), "POST /x HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc");
    EXPECT_EQ(reply, "");
    EXPECT_TRUE(impatient.requests().empty());
}

} // namespace
} // namespace loopback
