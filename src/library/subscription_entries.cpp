#include "library/subscription_entries.hpp"

#include "base/ascii.hpp"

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

std::string folded_handle(std::string_view text)
{
    return base::ascii::to_lower(text.substr(0, text.find_first_of("/?#")));
}

bool entry_names_handle(std::string_view entry, std::string_view handle, std::string_view link_prefix)
{
    if (handle.empty()) return false;
    const std::string wanted = folded_handle(handle);
    if (folded_handle(entry) == wanted) return true;
    auto path = link_path(entry, link_prefix);
    return path && folded_handle(*path) == wanted;
}

bool is_subscription_key(std::string_view entry)
{
    bool blank = true;
    for (unsigned char byte : entry) {
        if (byte < 0x20 || byte == 0x7f) return false;
        if (byte != ' ') blank = false;
    }
    return !blank;
}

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
    if (model.fetched.channel_by_id(entry)) return std::string(entry);
    if (auto id = channel_link_id(entry, model.library.channel_link_prefix)) return std::string(*id);
    for (const Channel& channel : model.fetched.channels) {
        // An empty handle would make blank entries and bare prefixes name the channel.
        if (entry_names_handle(entry, channel.handle, model.library.channel_link_prefix)) return channel.id;
    }
    return std::nullopt;
}

SubscriptionIndex::SubscriptionIndex(const AmbroModel& model) : model_(model)
{
    const std::string_view prefix = model.library.channel_link_prefix;
    // What an entry may name a channel's handle by: itself, or its path after the link prefix.
    std::unordered_set<std::string> handle_forms;
    for (const std::string& entry : model.library.subscriptions) {
        if (!is_subscription_key(entry)) continue;
        subscribed_.insert(entry);
        if (auto id = channel_link_id(entry, prefix)) subscribed_.insert(*id);
        handle_forms.insert(folded_handle(entry));
        if (auto path = link_path(entry, prefix)) handle_forms.insert(folded_handle(*path));
    }
    for (std::size_t index = 0; index < model.fetched.channels.size(); ++index) {
        const Channel& channel = model.fetched.channels[index];
        // The first channel of an id is the one the model's lookups find.
        const bool first_of_id = known_ids_.insert(channel.id).second;
        if (channel.handle.empty()) continue;
        std::string handle = folded_handle(channel.handle);
        if (first_of_id && handle_forms.contains(handle)) subscribed_.insert(channel.id);
        first_with_handle_.emplace(std::move(handle), index);
    }
}

bool SubscriptionIndex::is_subscribed(std::string_view channel_id) const
{
    return !channel_id.empty() && subscribed_.contains(channel_id);
}

std::optional<std::string> SubscriptionIndex::channel_of(std::string_view entry) const
{
    if (entry.empty()) return std::nullopt;
    if (known_ids_.contains(entry)) return std::string(entry);
    if (auto id = channel_link_id(entry, model_.library.channel_link_prefix)) return std::string(*id);
    std::optional<std::size_t> first;
    auto consider = [&](std::string_view handle) {
        auto found = first_with_handle_.find(folded_handle(handle));
        if (found != first_with_handle_.end() && (!first || found->second < *first)) first = found->second;
    };
    consider(entry);
    if (auto path = link_path(entry, model_.library.channel_link_prefix)) consider(*path);
    if (!first) return std::nullopt;
    return model_.fetched.channels[*first].id;
}

} // namespace ambro
