/*
 * Reduces the ways of writing a channel (link, path, handle or bare id) to one key such as "@name"
 * or "channel/ID", so that they can be compared as text. channel_reference_key decides which form
 * it was given; links have their host checked and then join the path handling. Separately, share
 * links on a known host are rewritten to one canonical prefix. Input that does not fit gives no
 * value rather than an error.
 */
#include "library/channel_reference.hpp"

#include "base/ascii.hpp"

#include <algorithm>

namespace ambro {
namespace {

constexpr std::size_t max_key_bytes = 232;
constexpr std::size_t link_rest_limit = 232;
constexpr std::string_view channel_prefix = "channel/";

bool is_key_byte(char c)
{
    auto byte = static_cast<unsigned char>(c);
    // The unsigned byte matters: UTF-8 bytes from 0x80 up are accepted, while a signed char would
    // make them negative and refuse them.
    return byte > 0x20 && byte != 0x7f && c != '/' && c != '?' && c != '#';
}

bool has_control(std::string_view text)
{
    return std::ranges::any_of(text, [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

std::string_view trim(std::string_view text, std::string_view spaces)
{
    while (!text.empty() && spaces.contains(text.front())) text.remove_prefix(1);
    while (!text.empty() && spaces.contains(text.back())) text.remove_suffix(1);
    return text;
}

bool on_web_host(std::string_view host, const ServiceEndpoints& endpoints)
{
    // The default endpoints are accepted besides the configured ones, so a link to the public
    // hosts still works when other endpoints are set.
    static const ServiceEndpoints public_service;
    for (const ServiceEndpoints* each : {&endpoints, &public_service})
        for (const std::string* name : {&each->web_host, &each->web_host_www, &each->web_host_mobile})
            if (base::ascii::equals_ignoring_case(*name, host)) return true;
    return false;
}

} // namespace

std::optional<std::string> channel_link_key(std::string_view link, const ServiceEndpoints& endpoints)
{
    link = trim(link, " \t\n\r");
    auto scheme = link.find("://");
    if (scheme == std::string_view::npos) return std::nullopt;
    std::string scheme_text = base::ascii::to_lower(link.substr(0, scheme));
    if (scheme_text != "https" && scheme_text != "http") return std::nullopt;
    std::string_view rest = link.substr(scheme + 3);
    // Without a slash find gives npos and substr takes the whole rest, leaving an empty path that
    // yields no key.
    std::string_view host = rest.substr(0, rest.find('/'));
    if (!on_web_host(host, endpoints)) return std::nullopt;
    return channel_path_key(rest.substr(host.size()));
}

std::optional<std::string> channel_path_key(std::string_view path)
{
    // The query and fragment go first, so that slashes inside them cannot be taken for path parts.
    path = path.substr(0, path.find_first_of("?#"));
    while (path.starts_with('/')) path.remove_prefix(1);
    while (path.ends_with('/')) path.remove_suffix(1);
    std::string_view first = path.substr(0, path.find('/'));
    std::string_view second = first.size() < path.size() ? path.substr(first.size() + 1) : std::string_view{};
    // Further path parts are dropped: "/channel/ID/videos" and "/channel/ID" give the same key.
    // Likewise "/@Some/videos" becomes "@some"; only handles are lowercased, other names keep
    // their case.
    second = second.substr(0, second.find('/'));
    auto valid = [](std::string_view part) { return !part.empty() && std::ranges::all_of(part, is_key_byte); };
    std::string key;
    if (first.starts_with('@') && first.size() > 1 && valid(first))
        key = base::ascii::to_lower(first);
    else if ((first == "channel" || first == "c" || first == "user") && valid(second))
        key = std::string(first) + "/" + std::string(second);
    else
        return std::nullopt;
    // Over-long keys are refused, not cut, since cutting could make two channels share one key.
    if (key.size() > max_key_bytes) return std::nullopt;
    return key;
}

bool is_channel_id(std::string_view text)
{
    return text.size() == 24 && text.starts_with("UC") && std::ranges::all_of(text, [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_';
           });
}

std::optional<std::string> canonical_share_link(std::string_view text, const ServiceEndpoints& endpoints)
{
    text = trim(text, " \t\n\r\f\v");
    for (const std::string* host : {&endpoints.web_host, &endpoints.web_host_www, &endpoints.web_host_mobile}) {
        // The closing slash is part of the prefix, so a longer host name that merely begins with a
        // known one does not match. Unlike channel_link_key, this comparison is case-sensitive and
        // takes https only.
        std::string prefix = "https://" + *host + "/";
        if (!text.starts_with(prefix)) continue;
        std::string_view rest = text.substr(prefix.size());
        if (rest.empty() || rest.size() > link_rest_limit || has_control(rest)) return std::nullopt;
        return canonical_link_prefix(endpoints) + std::string(rest);
    }
    return std::nullopt;
}

std::optional<std::string> channel_reference_key(std::string_view reference, const ServiceEndpoints& endpoints)
{
    reference = trim(reference, " \t\n\r");
    if (reference.empty()) return std::nullopt;
    // Tested before the path characters, because a link contains slashes too and would otherwise
    // be read as a path.
    if (reference.contains("://")) return channel_link_key(reference, endpoints);
    if (reference.starts_with('@') || reference.find_first_of("/?#") != std::string_view::npos)
        return channel_path_key(reference);
    // Bare text counts as an id without a check of its shape; is_channel_id is the separate test
    // for that.
    return channel_id_key(reference);
}

std::string channel_id_key(std::string_view channel_id)
{
    return std::string(channel_prefix) + std::string(channel_id);
}

std::optional<std::string_view> channel_id_of_key(std::string_view key)
{
    if (!key.starts_with(channel_prefix)) return std::nullopt;
    // The result is a view into the key, which must outlive it.
    return key.substr(channel_prefix.size());
}

} // namespace ambro
