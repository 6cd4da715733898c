#include "channel_links.hpp"

#include <algorithm>
#include <array>

namespace ambro::sync {
namespace {

constexpr std::size_t max_key_bytes = 232;
constexpr std::array<std::string_view, 3> web_hosts{"youtube.com", "www.youtube.com", "m.youtube.com"};

bool is_key_byte(char c)
{
    auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte != 0x7f && c != '/' && c != '?' && c != '#';
}

std::string lower(std::string_view text)
{
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return out;
}

} // namespace

std::optional<std::string> channel_link_key(std::string_view link)
{
    while (!link.empty() &&
           (link.front() == ' ' || link.front() == '\t' || link.front() == '\n' || link.front() == '\r'))
        link.remove_prefix(1);
    while (!link.empty() && (link.back() == ' ' || link.back() == '\t' || link.back() == '\n' || link.back() == '\r'))
        link.remove_suffix(1);
    auto scheme = link.find("://");
    if (scheme == std::string_view::npos) return std::nullopt;
    std::string scheme_text = lower(link.substr(0, scheme));
    if (scheme_text != "https" && scheme_text != "http") return std::nullopt;
    std::string_view rest = link.substr(scheme + 3);
    std::string_view host = rest.substr(0, rest.find('/'));
    if (std::ranges::find(web_hosts, lower(host)) == web_hosts.end()) return std::nullopt;
    return channel_path_key(rest.substr(host.size()));
}

std::optional<std::string> channel_path_key(std::string_view path)
{
    path = path.substr(0, path.find_first_of("?#"));
    while (path.starts_with('/')) path.remove_prefix(1);
    while (path.ends_with('/')) path.remove_suffix(1);
    std::string_view first = path.substr(0, path.find('/'));
    std::string_view second = first.size() < path.size() ? path.substr(first.size() + 1) : std::string_view{};
    second = second.substr(0, second.find('/'));
    auto valid = [](std::string_view part) { return !part.empty() && std::ranges::all_of(part, is_key_byte); };
    std::string key;
    if (first.starts_with('@') && first.size() > 1 && valid(first))
        key = lower(first);
    else if ((first == "channel" || first == "c" || first == "user") && valid(second))
        key = std::string(first) + "/" + std::string(second);
    else
        return std::nullopt;
    if (key.size() > max_key_bytes) return std::nullopt;
    return key;
}

std::string grayjay_channel_url(std::string_view key) { return "https://www.youtube.com/" + std::string(key); }

std::vector<std::string> channel_url_alternatives(std::string_view key)
{
    return {"https://youtube.com/" + std::string(key), "https://m.youtube.com/" + std::string(key)};
}

} // namespace ambro::sync
