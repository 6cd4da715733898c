/*
 * Builds a Response from the pieces libcurl passes to its callbacks. A status line starts a fresh
 * response, header lines fill it, and the blank line decides whether this block is the final one;
 * body bytes are stored only after that. Returning less than was offered makes libcurl abort, so
 * `enough` or `over_cap` is set first to tell the caller why.
 */
#include "response_reader.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace kesto_net::http::detail {
namespace {

std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

// Interim replies and followed redirects bring header blocks of their own, so what an earlier
// block left is dropped here.
void start_block(Progress& progress, std::string_view status_line)
{
    progress.response = {};
    progress.saw_location = false;
    progress.headers_done = false;
    // "HTTP/1.1 200 OK", "HTTP/2 200", "HTTP/1.1 600"
    auto space = status_line.find(' ');
    if (space == std::string_view::npos) return;
    std::string_view rest = status_line.substr(space + 1);
    unsigned status = 0;
    // Reads at most three digits: "200 OK" gives 200 and leaves `end` at the space. Without digits
    // `end` stays at the start, and the whole rest becomes the reason.
    auto [end, error] = std::from_chars(rest.data(), rest.data() + std::min<std::size_t>(rest.size(), 3), status);
    if (error == std::errc{}) progress.response.status = static_cast<std::uint16_t>(status);
    progress.response.reason = std::string(trim(rest.substr(static_cast<std::size_t>(end - rest.data()))));
}

bool satisfied(const Progress& progress)
{
    return progress.stop_when && *progress.stop_when && (*progress.stop_when)(progress.response);
}

void end_block(Progress& progress)
{
    int status = progress.response.status;
    bool interim = status >= 100 && status < 200;
    // A 3xx reply without a Location has nowhere to lead, so it counts as the final response.
    bool redirected = progress.follow && status >= 300 && status < 400 && progress.saw_location;
    if (interim || redirected) return;
    progress.headers_done = true;
    if (progress.stop_after_headers || satisfied(progress)) progress.enough = true;
}

} // namespace

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& progress = *static_cast<Progress*>(user);
    std::size_t length = size * count;
    std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
        start_block(progress, trim(line));
        return length;
    }
    std::string_view content = trim(line);
    if (content.empty()) {
        // A line of spaces also trims to nothing, but only a bare line ending closes the block.
        if (line.find_first_not_of("\r\n") == std::string_view::npos) end_block(progress);
        return length;
    }
    auto& headers = progress.response.headers;
    if ((line.front() == ' ' || line.front() == '\t') && !headers.empty()) {
        headers.back().value += ' ';
        headers.back().value += content; // an obsolete folded continuation line
        return length;
    }
    auto colon = content.find(':');
    if (colon == std::string_view::npos) return length;
    Header header{std::string(content.substr(0, colon)), std::string(trim(content.substr(colon + 1)))};
    if (header_name_equals(header.name, "location")) progress.saw_location = true;
    headers.push_back(std::move(header));
    return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& progress = *static_cast<Progress*>(user);
    std::size_t length = size * count;
    auto& body = progress.response.body;
    if (!progress.headers_done) return length; // the body of a redirect that is being followed
    if (progress.stop_after_headers) {
        progress.enough = true;
        return 0; // stops the transfer; the answer is already complete
    }
    std::size_t take = length;
    if (progress.read_at_most) {
        // The body never grows past the limit, so this cannot wrap: with a limit of 10 and 8 bytes
        // held, a chunk of 5 adds 2.
        take = std::min(length, *progress.read_at_most - body.size());
    } else if (length > progress.cap - body.size()) {
        progress.over_cap = true;
        return 0;
    }
    body.insert(body.end(), data, data + take);
    if (progress.read_at_most && body.size() >= *progress.read_at_most) {
        progress.enough = true;
        // A chunk that ends exactly on the limit was taken whole and is accepted; `enough` still
        // ends the transfer.
        return take == length ? length : 0;
    }
    if (satisfied(progress)) {
        progress.enough = true;
        return 0; // stops the transfer; the caller has what it needs
    }
    return length;
}

} // namespace kesto_net::http::detail
