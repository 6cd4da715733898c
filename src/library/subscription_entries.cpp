#include "library/subscription_entries.hpp"

namespace ambro {
namespace {

// The entry after the link prefix and any slashes that follow it; none without the prefix.
std::optional<std::string_view> link_path(std::string_view entry, std::string_view link_prefix)
{
    if (link_prefix.empty() || !entry.starts_with(link_prefix)) return std::nullopt;
    std::string_view rest = entry.substr(link_prefix.size());
    while (rest.starts_with('/')) rest.remove_prefix(1);
    return rest;
}

} // namespace

std::optional<std::string_view> channel_link_id(std::string_view entry, std::string_view link_prefix)
{
    constexpr std::string_view channel_path = "channel/";
    auto path = link_path(entry, link_prefix);
    if (!path || !path->starts_with(channel_path)) return std::nullopt;
    std::string_view id = path->substr(channel_path.size());
    id = id.substr(0, id.find_first_of("/?#"));
    if (id.empty()) return std::nullopt;
    return id;
}

std::optional<std::string> subscribed_channel_id(const AmbroModel& model, std::string_view entry)
{
    if (entry.empty()) return std::nullopt;
    if (model.channel_by_id(entry)) return std::string(entry);
    if (auto id = channel_link_id(entry, model.channel_link_prefix)) return std::string(*id);
    auto path = link_path(entry, model.channel_link_prefix);
    for (const Channel& channel : model.channels) {
        // An empty handle would make blank entries and bare prefixes name the channel.
        if (channel.handle.empty()) continue;
        if (entry == channel.handle || path == channel.handle) return channel.id;
    }
    return std::nullopt;
}

} // namespace ambro
