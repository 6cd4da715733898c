// Raw reply bytes from a server, cut into lines as curl hands them over, then the rest as body.
#include "response_reader.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    using kesto_net::http::detail::Progress;
    Progress progress;
    // The first byte switches options by its low bits and the second sizes the limits: 3 gives a
    // cap of 48 bytes and, with bit 2 set, a read limit of 3.
    progress.follow = (data[0] & 1) != 0;
    progress.stop_after_headers = (data[0] & 2) != 0;
    progress.cap = data[1] * 16u;
    if (data[0] & 4) progress.read_at_most = data[1];

    std::string input(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::size_t at = 0;
    while (at < input.size() && !progress.headers_done) {
        std::size_t end = input.find('\n', at);
        // A line keeps its newline; a last line without one runs to the end of the input.
        std::size_t length = (end == std::string::npos ? input.size() : end + 1) - at;
        if (kesto_net::http::detail::on_header(input.data() + at, 1, length, &progress) != length) std::abort();
        at += length;
    }
    while (at < input.size() && !progress.enough && !progress.over_cap) {
        // Small pieces of 7 bytes let a limit fall inside a piece as well as between two.
        std::size_t length = std::min<std::size_t>(input.size() - at, 7);
        std::size_t taken = kesto_net::http::detail::on_body(input.data() + at, 1, length, &progress);
        // Taking less than offered tells curl to abort the transfer, so it is only right once one
        // of the two stop flags is set.
        if (taken != length && !progress.enough && !progress.over_cap) std::abort();
        at += length;
    }
    const auto& body = progress.response.body;
    if (progress.read_at_most && body.size() > *progress.read_at_most) std::abort();
    if (!progress.read_at_most && body.size() > progress.cap) std::abort();
    (void)progress.response.text();
    return 0;
}
