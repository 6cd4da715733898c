/*
 * Checks a media source before it is opened, by its text alone for a URL and against the file
 * system for a file. Success is an empty result, and each refusal carries a message that leaves
 * the location out.
 */
#include "kesto_player/media_source.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace kesto_player::engine {
namespace {

std::string lower(std::string_view text)
{
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

std::expected<void, std::string> check_url(std::string_view url)
{
    bool clean = std::ranges::none_of(url, [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
    if (!clean) return std::unexpected(std::string("media source refused: the URL holds spaces or control bytes"));
    auto colon = url.find("://");
    std::string scheme = colon == std::string_view::npos ? std::string() : lower(url.substr(0, colon));
    if (scheme != "http" && scheme != "https") {
        return std::unexpected(std::string("media source refused: only http and https URLs open"));
    }
    // `colon` is a real position here: a URL without "://" has an empty scheme and was refused
    // above.
    std::string_view rest = url.substr(colon + 3);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    auto at = authority.rfind('@');
    std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    if (host.empty() || host.front() == ':')
        return std::unexpected(std::string("media source refused: the URL has no host"));
    return {};
}

std::expected<void, std::string> check_file(const std::string& path)
{
    if (path.empty() || path.front() != '/') {
        return std::unexpected(std::string("media source refused: a file must be given by its absolute path"));
    }
    // `stat` reads up to the first null byte, so it would check a shorter path than the string
    // holds.
    if (path.find('\0') != std::string::npos)
        return std::unexpected(std::string("media source refused: bad file path"));
    struct stat info {};
    // `stat` follows symbolic links, so a link to a regular file passes.
    if (::stat(path.c_str(), &info) != 0) return std::unexpected(std::string("media file not found"));
    if (!S_ISREG(info.st_mode)) return std::unexpected(std::string("media source refused: not a regular file"));
    return {};
}

} // namespace

std::expected<void, std::string> check_source(const MediaSource& source)
{
    return source.kind == MediaSource::Kind::Url ? check_url(source.location) : check_file(source.location);
}

} // namespace kesto_player::engine
