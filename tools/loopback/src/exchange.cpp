/*
 * Reads HTTP requests from a connection and plays scripted replies, including deliberately broken
 * ones. read_request gathers bytes in connection.buffered until a blank line ends the head, parses
 * it, then takes as many body bytes as Content-Length announces; what is left over stays buffered
 * for the next call. write_reply picks its behaviour from the reply's fault, and its result says
 * whether the connection may carry another request. One deadline covers the reading of a whole
 * request, while each write gets a fresh one.
 */
#include "exchange.hpp"

#include "base/ascii.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <thread>

namespace loopback {
namespace {

using namespace std::chrono_literals;

// Tested before each further read of an unfinished head, so the buffer can pass this limit by up
// to one chunk. The body limit is tested on the announced length, before the body is awaited.
constexpr std::size_t max_head_bytes = 64 * 1024;
constexpr std::size_t max_body_bytes = 16 * 1024 * 1024;

std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Grows the buffer to at least `wanted` bytes and returns at once if they are already there. A
// read may bring more than wanted; the surplus stays buffered. False covers both the end of the
// stream and a failed or expired read.
bool fill(Connection& connection, std::size_t wanted, const Wait& wait)
{
    char chunk[16 * 1024];
    while (connection.buffered.size() < wanted) {
        long n = connection.stream.read_some(chunk, sizeof chunk, wait);
        if (n <= 0) return false;
        connection.buffered.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
}

std::optional<RecordedRequest> parse_head(std::string_view head)
{
    RecordedRequest request;
    auto line_end = head.find("\r\n");
    std::string_view line = head.substr(0, line_end);
    auto first = line.find(' ');
    // Splits at the first and the last space: "GET /a?b=1 HTTP/1.1" gives "GET", "/a?b=1" and
    // "HTTP/1.1". With a single space both searches find the same position and the line is
    // refused.
    auto second = line.rfind(' ');
    if (first == std::string_view::npos || second == first) return std::nullopt;
    request.method = line.substr(0, first);
    request.target = line.substr(first + 1, second - first - 1);
    request.version = line.substr(second + 1);
    // Without a '?' the search gives npos, and substr then keeps the whole target.
    request.path = request.target.substr(0, request.target.find('?'));

    // The head arrives without its closing blank line, so the last line has no "\r\n" after it;
    // npos therefore marks the end here and in the loop.
    std::string_view rest = line_end == std::string_view::npos ? "" : head.substr(line_end + 2);
    while (!rest.empty()) {
        auto end = rest.find("\r\n");
        std::string_view header = rest.substr(0, end);
        rest = end == std::string_view::npos ? "" : rest.substr(end + 2);
        auto colon = header.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        request.headers.push_back({std::string(header.substr(0, colon)), std::string(trim(header.substr(colon + 1)))});
    }
    return request;
}

bool has_header(const Reply& reply, std::string_view name)
{
    return std::any_of(reply.headers.begin(), reply.headers.end(),
                       [&](const HeaderLine& h) { return base::ascii::equals_ignoring_case(h.name, name); });
}

// The phrases of the statuses tests commonly script; a reply may name any other itself. The
// server keeps its own table: it must not lean on the client it is there to test.
std::string_view default_reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

std::string head_of(const Reply& reply, std::size_t announced_length)
{
    std::string_view reason = reply.reason.empty() ? default_reason(reply.status) : std::string_view(reply.reason);
    std::string head = fmt::format("HTTP/1.1 {} {}\r\n", reply.status, reason);
    for (const auto& header : reply.headers) head += fmt::format("{}: {}\r\n", header.name, header.value);
    // A length or transfer encoding set by the script wins over the computed length, so a reply
    // can announce something other than what it sends.
    if (!has_header(reply, "content-length") && !has_header(reply, "transfer-encoding")) {
        head += fmt::format("Content-Length: {}\r\n", announced_length);
    }
    head += "\r\n";
    return head;
}

// Sleeps in short steps so that a stopping server does not have to sit out the whole pause.
void pause(std::chrono::milliseconds length, const std::atomic<bool>* stopping)
{
    auto end = std::chrono::steady_clock::now() + length;
    while (!stopping->load() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
}

// Sends the body in pieces of at most 64 KiB: 150000 bytes go out as 65536, 65536 and 18928. A
// client that has gone away shows up as a failed write, which ends the loop.
bool stream_body(Connection& connection, std::size_t total)
{
    const std::string chunk(64 * 1024, 'x');
    for (std::size_t sent = 0; sent < total;) {
        std::size_t n = std::min(chunk.size(), total - sent);
        if (!connection.stream.write_all(std::string_view(chunk).substr(0, n), connection.wait())) return false;
        sent += n;
    }
    return true;
}

} // namespace

std::optional<RecordedRequest> read_request(Connection& connection)
{
    auto wait = connection.wait();
    std::size_t head_end;
    // The buffer is searched before reading, because the previous read may already have brought
    // this whole request. Asking for one byte more than is there forces at least one read.
    while ((head_end = connection.buffered.find("\r\n\r\n")) == std::string::npos) {
        if (connection.buffered.size() > max_head_bytes) return std::nullopt;
        if (!fill(connection, connection.buffered.size() + 1, wait)) return std::nullopt;
    }
    auto request = parse_head(std::string_view(connection.buffered).substr(0, head_end));
    // Drops the head and its four-byte terminator, so the body starts at index 0.
    connection.buffered.erase(0, head_end + 4);
    if (!request) return std::nullopt;
    request->connection = connection.id;

    std::size_t length = 0;
    if (auto value = request->header("content-length")) {
        auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), length);
        // The whole value must be a number in range: "12abc" stops early at 'a' and is refused, as
        // are an empty value and one that overflows. Without the header the length stays 0 and the
        // body is empty.
        if (error != std::errc{} || end != value->data() + value->size() || length > max_body_bytes) {
            return std::nullopt;
        }
    }
    if (!fill(connection, length, wait)) return std::nullopt;
    request->body = connection.buffered.substr(0, length);
    connection.buffered.erase(0, length);
    return request;
}

bool write_reply(Connection& connection, const Reply& reply)
{
    struct Player {
        Connection& connection;
        const Reply& reply;

        bool operator()(std::monostate) const
        {
            return connection.stream.write_all(head_of(reply, reply.body.size()) + reply.body, connection.wait());
        }
        bool operator()(const Delay& delay) const
        {
            pause(delay.wait, connection.stopping);
            return (*this)(std::monostate{});
        }
        bool operator()(const StallAfterHeaders& stall) const
        {
            // Announces at least one byte, since a length of 0 would make the reply complete with
            // its headers and leave the client nothing to wait for.
            connection.stream.write_all(head_of(reply, std::max<std::size_t>(reply.body.size(), 1)), connection.wait());
            pause(stall.wait, connection.stopping);
            return false;
        }
        bool operator()(const StallMidBody& stall) const
        {
            // Half of a body shorter than two bytes would be nothing, so 1024 filler bytes take
            // its place and 512 are sent. A body of 5 bytes is used as it is, with 2 sent.
            std::string body = reply.body.size() >= 2 ? reply.body : std::string(1024, 'x');
            connection.stream.write_all(head_of(reply, body.size()) + body.substr(0, body.size() / 2),
                                        connection.wait());
            pause(stall.wait, connection.stopping);
            return false;
        }
        bool operator()(CloseBeforeReply) const { return false; }
        bool operator()(CloseMidBody) const
        {
            std::string body = reply.body.size() >= 2 ? reply.body : std::string(1024, 'x');
            connection.stream.write_all(head_of(reply, body.size()) + body.substr(0, body.size() / 2),
                                        connection.wait());
            return false;
        }
        bool operator()(const StreamIgnoringRange& large) const
        {
            // Works on a copy to force the status to 200; the cleared reason then falls back to
            // "OK". The scripted headers stay, but the scripted body is not sent. After the full
            // length the connection may go on.
            Reply whole = reply;
            whole.status = 200;
            whole.reason.clear();
            if (!connection.stream.write_all(head_of(whole, large.total_bytes), connection.wait())) return false;
            return stream_body(connection, large.total_bytes);
        }
    };
    return std::visit(Player{connection, reply}, reply.fault);
}

// A request in HTTP/1.0 closes the connection whatever its Connection header says.
bool wants_close(const RecordedRequest& request)
{
    auto value = request.header("connection");
    return (value && base::ascii::equals_ignoring_case(*value, "close")) || request.version == "HTTP/1.0";
}

} // namespace loopback
