/*
 * Words an HttpError as one line of text chosen by its kind. What `detail` holds differs by kind,
 * such as a bare number for a limit or a phase for a timeout, so code that fills it in must fit
 * the phrase here.
 */
#include "kesto_net/http/http_error.hpp"

#include <fmt/format.h>

namespace kesto_net::http {

std::string HttpError::text() const
{
    switch (kind) {
    case Kind::InvalidUrl: return fmt::format("invalid URL: {}", detail);
    case Kind::UnsupportedScheme: return fmt::format("refused URL scheme: {}", detail);
    case Kind::InvalidHeader: return fmt::format("invalid header: {}", detail);
    case Kind::InvalidSettings: return fmt::format("invalid client settings: {}", detail);
    case Kind::LibraryUnavailable: return detail;
    case Kind::Connect: return fmt::format("could not connect: {}", detail);
    // The detail completes the sentence, as in "timed out before the reply".
    case Kind::Timeout: return fmt::format("timed out {}", detail);
    case Kind::ClosedBeforeReply: return "connection closed before the reply";
    case Kind::ClosedMidBody: return "connection closed in the middle of the body";
    case Kind::BodyTooLarge: return fmt::format("body larger than the cap of {} bytes", detail);
    case Kind::TooManyRedirects: return fmt::format("too many redirects (limit {})", detail);
    case Kind::Tls: return fmt::format("TLS failure: {}", detail);
    case Kind::Cancelled: return "request cancelled";
    case Kind::Transport: return fmt::format("transport failure: {}", detail);
    }
    // Reached only when `kind` matches no case above.
    return detail;
}

} // namespace kesto_net::http
