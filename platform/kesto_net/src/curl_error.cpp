/*
 * Turns a failed libcurl transfer into an HttpError. The result code picks the kind, helped by how
 * far the reply had come, and the detail is libcurl's own message, a phase or a bare limit. A
 * protocol refused on a redirect goes through a second function that reads the scheme from the
 * easy handle, so that handle must still be alive.
 */
#include "curl_error.hpp"

#include "prepared_request.hpp"

#include "base/ascii.hpp"

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace kesto_net::http::detail {

HttpError error_for(CURLcode code, const Progress& progress, const ClientSettings& settings, const char* message)
{
    // The buffer stays empty when libcurl has nothing specific to report; the generic text for the
    // code then stands in.
    std::string detail = message[0] ? message : curl().easy_strerror(code);
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT: return {HttpError::Kind::Connect, detail};
    case CURLE_OPERATION_TIMEDOUT:
        return {HttpError::Kind::Timeout, progress.headers_done ? "while reading the body" : "before the reply"};
    case CURLE_GOT_NOTHING: return {HttpError::Kind::ClosedBeforeReply, detail};
    case CURLE_PARTIAL_FILE: return {HttpError::Kind::ClosedMidBody, detail};
    // A socket error alone does not say when it struck: once the final headers are complete, the
    // reply had begun and its body was cut short.
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return {progress.headers_done ? HttpError::Kind::ClosedMidBody : HttpError::Kind::ClosedBeforeReply, detail};
    // Only the number goes into the detail; `HttpError::text` puts the words around it.
    case CURLE_FILESIZE_EXCEEDED: return {HttpError::Kind::BodyTooLarge, std::to_string(progress.cap)};
    case CURLE_TOO_MANY_REDIRECTS: return {HttpError::Kind::TooManyRedirects, std::to_string(settings.max_redirects)};
    case CURLE_UNSUPPORTED_PROTOCOL: return {HttpError::Kind::UnsupportedScheme, detail};
    case CURLE_URL_MALFORMAT: return {HttpError::Kind::InvalidUrl, detail};
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: return {HttpError::Kind::Tls, detail};
    default: return {HttpError::Kind::Transport, detail};
    }
}

HttpError refused_redirect(CURL* easy)
{
    char* target = nullptr;
    curl().easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &target);
    std::string_view url = target ? target : "";
    auto colon = url.find(':');
    std::string scheme = colon == std::string_view::npos ? "unknown" : base::ascii::to_lower(url.substr(0, colon));
    return {HttpError::Kind::UnsupportedScheme, fmt::format("{} (redirect)", scheme)};
}

} // namespace kesto_net::http::detail
