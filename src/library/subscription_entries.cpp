#include "library/subscription_entries.hpp"

#include "library/channel_reference.hpp"

#include <algorithm>

namespace ambro {
namespace {

// The hosts the model's entries are read under: its configured web host besides the public ones.
ServiceEndpoints hosts_of(const LibraryProjection& library)
{
    ServiceEndpoints endpoints;
    std::string_view host = library.channel_link_prefix;
    if (host.starts_with("https://")) host.remove_prefix(8);
    while (host.ends_with('/')) host.remove_suffix(1);
    endpoints.web_host = std::string(host);
    return endpoints;
}

// The keys of a channel's id and handle; its handle may name it in any form, or not at all.
std::vector<std::string> keys_of(const Channel& channel, const ServiceEndpoints& hosts)
{
    std::vector<std::string> keys{channel_id_key(channel.id)};
    auto handle = channel.handle.empty() ? std::nullopt : channel_reference_key(channel.handle, hosts);
    if (handle && *handle != keys.front()) keys.push_back(std::move(*handle));
    return keys;
}

// The id a "channel/…" key names by itself: from a link or path always, from a bare word only when
// it has the form of the service's ids or the model knows the channel (another word may be junk).
std::optional<std::string> id_named_by(const FetchedData& fetched, std::string_view entry, std::string_view key)
{
    auto id = channel_id_of_key(key);
    if (!id || id->empty()) return std::nullopt;
    if (!entry.contains('/') && !is_channel_id(*id) && !fetched.channel_by_id(*id)) return std::nullopt;
    return std::string(*id);
}

} // namespace

bool is_subscription_key(std::string_view entry)
{
    bool blank = true;
    for (unsigned char byte : entry) {
        if (byte < 0x20 || byte == 0x7f) return false;
        if (byte != ' ') blank = false;
    }
    return !blank;
}

std::optional<std::string> entry_key(const LibraryProjection& library, std::string_view entry)
{
    return channel_reference_key(entry, hosts_of(library));
}

std::vector<std::string> keys_of_same_channel(const LibraryProjection& library, const FetchedData& fetched,
                                              std::string_view key)
{
    const ServiceEndpoints hosts = hosts_of(library);
    const Channel* channel = nullptr;
    if (auto id = channel_id_of_key(key)) channel = fetched.channel_by_id(*id);
    std::unordered_set<std::string_view> seen;
    for (std::size_t index = 0; !channel && index < fetched.channels.size(); ++index) {
        const Channel& each = fetched.channels[index];
        // A later record of an id is not the channel the model's lookups find.
        if (!seen.insert(each.id).second || each.handle.empty()) continue;
        if (channel_reference_key(each.handle, hosts) == key) channel = &each;
    }
    if (!channel) return {std::string(key)};
    return keys_of(*channel, hosts);
}

std::vector<std::string_view> subscription_entries_for(const LibraryProjection& library, const FetchedData& fetched,
                                                       std::string_view channel_id)
{
    if (channel_id.empty()) return {};
    const ServiceEndpoints hosts = hosts_of(library);
    const Channel* channel = fetched.channel_by_id(channel_id);
    const std::vector<std::string> keys = channel ? keys_of(*channel, hosts) : std::vector{channel_id_key(channel_id)};
    std::vector<std::string_view> entries;
    for (const std::string& entry : library.subscriptions) {
        if (!is_subscription_key(entry)) continue;
        auto key = channel_reference_key(entry, hosts);
        if (key && std::ranges::find(keys, *key) != keys.end()) entries.push_back(entry);
    }
    return entries;
}

std::optional<std::string> subscribed_channel_id(const LibraryProjection& library, const FetchedData& fetched,
                                                 std::string_view entry)
{
    if (!is_subscription_key(entry)) return std::nullopt;
    auto key = entry_key(library, entry);
    if (!key) return std::nullopt;
    // A known channel's keys begin with its id's.
    const std::vector<std::string> keys = keys_of_same_channel(library, fetched, *key);
    auto id = channel_id_of_key(keys.front());
    if (id && fetched.channel_by_id(*id)) return std::string(*id);
    return id_named_by(fetched, entry, *key);
}

SubscriptionIndex::SubscriptionIndex(const LibraryProjection& library, const FetchedData& fetched)
    : fetched_(fetched), hosts_(hosts_of(library)), channel_keys_(fetched.channels.size())
{
    for (const std::string& entry : library.subscriptions) {
        if (!is_subscription_key(entry)) continue;
        if (auto key = channel_reference_key(entry, hosts_)) subscribed_keys_.insert(std::move(*key));
    }
    for (std::size_t index = 0; index < fetched.channels.size(); ++index) {
        const Channel& channel = fetched.channels[index];
        // The first channel of an id is the one the model's lookups find.
        if (!known_ids_.insert(channel.id).second) continue;
        channel_keys_[index] = keys_of(channel, hosts_);
        channel_with_key_.emplace(channel_keys_[index].front(), index);
        if (std::ranges::any_of(channel_keys_[index],
                                [&](const std::string& key) { return subscribed_keys_.contains(key); }))
            subscribed_ids_.insert(channel.id);
    }
    for (std::size_t index = 0; index < fetched.channels.size(); ++index)
        for (std::size_t at = 1; at < channel_keys_[index].size(); ++at)
            channel_with_key_.emplace(channel_keys_[index][at], index);
}

std::optional<std::string> SubscriptionIndex::key_of(std::string_view entry) const
{
    return channel_reference_key(entry, hosts_);
}

std::vector<std::string> SubscriptionIndex::keys_of_same_channel(std::string_view key) const
{
    auto found = channel_with_key_.find(std::string(key));
    if (found == channel_with_key_.end()) return {std::string(key)};
    return channel_keys_[found->second];
}

bool SubscriptionIndex::is_subscribed(std::string_view channel_id) const
{
    if (channel_id.empty()) return false;
    if (subscribed_ids_.contains(channel_id)) return true;
    // A channel the model knows is subscribed only through its own keys, counted above.
    return !known_ids_.contains(channel_id) && subscribed_keys_.contains(channel_id_key(channel_id));
}

std::optional<std::string> SubscriptionIndex::channel_of(std::string_view entry) const
{
    if (!is_subscription_key(entry)) return std::nullopt;
    auto key = key_of(entry);
    if (!key) return std::nullopt;
    if (auto found = channel_with_key_.find(*key); found != channel_with_key_.end())
        return fetched_.channels[found->second].id;
    return id_named_by(fetched_, entry, *key);
}

} // namespace ambro
