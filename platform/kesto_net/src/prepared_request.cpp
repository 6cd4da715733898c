/*
 * Checks a Request and turns it into what libcurl is given: the URL text and the header list. Both
 * functions report bad input as an HttpError without opening a connection, so a refused request
 * never reaches a server. Strings and lists that libcurl allocates are held in CurlPtr, or freed
 * by hand until they can be.
 */
#include "prepared_request.hpp"

#include "kesto_net/http/form.hpp"

#include "base/ascii.hpp"

#include <fmt/format.h>

#include <string_view>
#include <vector>

namespace kesto_net::http::detail {
namespace {

// Appends the form-encoded pairs to the URL text itself: letting curl rewrite the URL would also
// re-case the caller's percent escapes.
std::string with_query(std::string_view url, const std::vector<std::pair<std::string, std::string>>& query)
{
    if (query.empty()) return std::string(url);
    auto hash = url.find('#');
    // The pairs must go before the fragment: "/a?x=1#f" with y=2 becomes "/a?x=1&y=2#f". Without a
    // '#', `hash` is npos and this takes the whole URL.
    std::string_view before = url.substr(0, hash);
    std::string out(before);
    if (before.find('?') == std::string_view::npos) {
        out.push_back('?');
    } else if (!before.ends_with('?') && !before.ends_with('&')) {
        out.push_back('&');
    }
    out += form_encode_pairs(query);
    if (hash != std::string_view::npos) out += url.substr(hash);
    return out;
}

} // namespace

std::expected<std::string, HttpError> final_url(const Request& request)
{
    std::string text = with_query(request.url, request.query);
    CurlPtr<CURLU> url(curl().url());
    if (!url) return std::unexpected(HttpError{HttpError::Kind::Transport, "out of memory"});
    if (CURLUcode code = curl().url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME)) {
        return std::unexpected(HttpError{HttpError::Kind::InvalidUrl, curl().url_strerror(code)});
    }
    char* raw_scheme = nullptr;
    if (curl().url_get(url.get(), CURLUPART_SCHEME, &raw_scheme, 0) != CURLUE_OK) {
        return std::unexpected(HttpError{HttpError::Kind::InvalidUrl, "no scheme"});
    }
    // The temporary CurlPtr frees libcurl's string at the end of this statement, once the
    // lower-case text has been made.
    std::string scheme = base::ascii::to_lower(CurlPtr<char>(raw_scheme).get());
    if (scheme != "http" && scheme != "https") {
        return std::unexpected(HttpError{HttpError::Kind::UnsupportedScheme, scheme});
    }
    return text;
}

std::expected<CurlPtr<curl_slist>, HttpError> header_list(const Request& request)
{
    std::vector<std::string> lines;
    bool has_content_type = false;
    for (const auto& header : request.headers) {
        if (!valid_header_name(header.name)) {
            return std::unexpected(HttpError{HttpError::Kind::InvalidHeader, "bad header name"});
        }
        if (!valid_header_value(header.value)) {
            // The value itself may be a secret; only its name goes into the error.
            return std::unexpected(
                HttpError{HttpError::Kind::InvalidHeader, fmt::format("value of {} holds CR, LF or NUL", header.name)});
        }
        // A Content-Type among the caller's headers wins over `request.content_type`, so the two
        // are not both sent.
        has_content_type = has_content_type || header_name_equals(header.name, "content-type");
        // "Name;" is curl's way of sending a header with an empty value ("Name:" would remove it).
        lines.push_back(header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
    }
    if (!valid_header_value(request.content_type)) {
        return std::unexpected(HttpError{HttpError::Kind::InvalidHeader, "content type holds CR, LF or NUL"});
    }
    if (!has_content_type && !request.content_type.empty()) lines.push_back("Content-Type: " + request.content_type);
    // A name with nothing after the colon removes the header, here the form type libcurl would add
    // to a POST by itself.
    if (!has_content_type && request.content_type.empty()) lines.push_back("Content-Type:");
    // Drops the "Expect: 100-continue" that libcurl may add to a POST, which would hold the body
    // back for an interim reply.
    lines.push_back("Expect:");

    curl_slist* list = nullptr;
    for (const auto& line : lines) {
        // libcurl copies the line. On failure it returns null and leaves the old list untouched,
        // so that list is still ours to free.
        curl_slist* longer = curl().slist_append(list, line.c_str());
        if (!longer) {
            curl().slist_free_all(list);
            return std::unexpected(HttpError{HttpError::Kind::Transport, "out of memory"});
        }
        list = longer;
    }
    return CurlPtr<curl_slist>(list);
}

} // namespace kesto_net::http::detail
