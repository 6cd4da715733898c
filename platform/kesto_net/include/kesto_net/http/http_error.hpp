#pragma once

#include <string>

namespace kesto_net::http {

struct HttpError {
    enum class Kind {
        InvalidUrl,
        UnsupportedScheme,
        InvalidHeader,
        InvalidSettings,
        // libcurl is missing or too old; the detail names the library and why.
        LibraryUnavailable,
        Connect,
        Timeout,
        ClosedBeforeReply,
        ClosedMidBody,
        BodyTooLarge,
        TooManyRedirects,
        Tls,
        Cancelled,
        Transport,
    };

    Kind kind;
    std::string detail;

    std::string text() const;
    bool is_timeout() const { return kind == Kind::Timeout; }
};

} // namespace kesto_net::http
