#include "app/device_import.hpp"

#include "app/history_and_devices.hpp"

#include "library/channel_reference.hpp"
#include "library/subscription_entries.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace ambro::app {
namespace {

bool has_control(std::string_view text)
{
    return std::ranges::any_of(text, [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

std::string_view trim(std::string_view text)
{
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view without_leading_slashes(std::string_view text)
{
    while (text.starts_with('/')) text.remove_prefix(1);
    return text;
}

std::string host_of(std::string_view origin)
{
    auto at = origin.find("://");
    if (at != std::string_view::npos) origin.remove_prefix(at + 3);
    return std::string(origin.substr(0, origin.find('/')));
}

} // namespace

namespace {

// Phones, and the sync worker on their behalf, name channels under the service's public hosts,
// whatever host this program reaches the service by: a canonical link goes to them in that form.
std::string offered_form(std::string link, const ServiceEndpoints& endpoints)
{
    const std::string own = canonical_link_prefix(endpoints);
    if (!link.starts_with(own)) return link;
    return canonical_link_prefix(ServiceEndpoints{}) + link.substr(own.size());
}

// The link of a subscription entry whose channel the library has no record of: a link, a bare
// channel id (as a channel page stores it) or a handle.
std::optional<std::string> link_of_bare_entry(std::string_view entry, const ServiceEndpoints& endpoints)
{
    if (auto link = canonical_share_link(entry, endpoints)) return link;
    if (is_channel_id(entry)) return canonical_link_prefix(endpoints) + channel_id_key(entry);
    if (entry.starts_with('@') && channel_path_key(entry)) return canonical_link_prefix(endpoints) + std::string(entry);
    // Any other link the worker keys names its channel too (another scheme, host case, …).
    if (auto key = channel_link_key(entry, endpoints)) return canonical_link_prefix(endpoints) + *key;
    return std::nullopt;
}

} // namespace

SyncSnapshot sync_snapshot_from_model(const AmbroModel& model, const ServiceEndpoints& endpoints)
{
    SyncSnapshot snapshot;
    snapshot.scope = SnapshotScope::Whole;
    for (const auto& entry : model.library.subscriptions) {
        const Channel* channel = model.fetched.channel_by_id(entry);
        if (!channel) {
            if (auto link = link_of_bare_entry(entry, endpoints))
                snapshot.subscriptions.push_back(offered_form(std::move(*link), endpoints));
            else
                snapshot.scope = SnapshotScope::Partial;
            continue;
        }
        std::optional<std::string> by_handle;
        if (channel->handle.starts_with("http"))
            by_handle = canonical_share_link(channel->handle, endpoints);
        else if (!channel->handle.empty())
            by_handle = canonical_link_prefix(endpoints) + std::string(without_leading_slashes(channel->handle));
        // The phone keeps a channel under its id's link; the handle's link goes along as another form.
        std::optional<std::string> by_id;
        if (is_channel_id(channel->id)) by_id = canonical_link_prefix(endpoints) + channel_id_key(channel->id);
        std::optional<std::string> link = by_id ? by_id : by_handle;
        if (!link) {
            snapshot.scope = SnapshotScope::Partial;
            continue;
        }
        *link = offered_form(std::move(*link), endpoints);
        SyncChannel known{channel->name, {}};
        if (by_id && by_handle) known.other_links.push_back(offered_form(*by_handle, endpoints));
        snapshot.channels.insert_or_assign(*link, std::move(known));
        snapshot.subscriptions.push_back(std::move(*link));
    }
    snapshot.history = model.history.video_ids;
    snapshot.settings = model.library.settings;
    return snapshot;
}

namespace {

// What names one channel: the keys of its id and handle, and a pulled link without a key by its text.
std::vector<std::string> names_of(const SubscriptionIndex& index, const std::string& link,
                                  const ServiceEndpoints& endpoints)
{
    auto key = channel_link_key(link, endpoints);
    std::vector<std::string> names = key ? index.keys_of_same_channel(*key) : std::vector<std::string>{};
    names.push_back(link);
    return names;
}

} // namespace

PulledSubscriptions pulled_subscriptions(const AmbroModel& model, const SyncSnapshot& snapshot,
                                         const ServiceEndpoints& endpoints)
{
    const SubscriptionIndex index(model.library, model.fetched);
    PulledSubscriptions out;
    // Each entry, held or taken by this snapshot, under its text and its channel's keys.
    std::unordered_map<std::string, std::vector<std::string>> entries_by_name;
    auto hold = [&](const std::string& entry, const std::vector<std::string>& names) {
        for (const std::string& name : names) entries_by_name[name].push_back(entry);
    };
    for (const std::string& entry : model.library.subscriptions) {
        if (!is_subscription_key(entry)) continue;
        auto key = index.key_of(entry);
        std::vector<std::string> names = key ? index.keys_of_same_channel(*key) : std::vector<std::string>{};
        names.push_back(entry);
        hold(entry, names);
    }
    // The sync worker has decided each channel by time; what is left here is matching links.
    for (const std::string& pulled : snapshot.subscriptions) {
        auto link = canonical_share_link(pulled, endpoints);
        if (!link) continue;
        std::vector<std::string> names = names_of(index, *link, endpoints);
        if (std::ranges::any_of(names, [&](const std::string& name) { return entries_by_name.contains(name); }))
            continue;
        hold(*link, names);
        out.added.push_back(std::move(*link));
    }
    std::unordered_set<std::string> removed;
    for (const auto& [link, when] : snapshot.removed_subscriptions) {
        // The worker keys a removal by its channel alone; a stored link without one names itself.
        for (const std::string& name :
             names_of(index, canonical_share_link(link, endpoints).value_or(link), endpoints)) {
            auto held = entries_by_name.find(name);
            if (held == entries_by_name.end()) continue;
            for (const std::string& entry : held->second)
                if (removed.insert(entry).second) out.removed.push_back(entry);
        }
    }
    return out;
}

std::optional<std::string> video_id_from_history_item(std::string_view item, const ServiceEndpoints& endpoints)
{
    item = trim(item);
    if (item.empty() || item.size() > 256 || has_control(item)) return std::nullopt;
    if (!item.starts_with("http://") && !item.starts_with("https://")) {
        if (is_valid_video_id(item)) return std::string(item);
        return std::nullopt;
    }
    std::string_view rest = item.substr(item.find("://") + 3);
    std::string host(rest.substr(0, rest.find('/')));
    std::string_view path = rest.substr(std::min(rest.size(), host.size()));
    std::string short_host = host_of(endpoints.short_link_origin);
    bool web = host == endpoints.web_host || host == endpoints.web_host_www || host == endpoints.web_host_mobile;
    std::string_view id;
    if (host == short_host && path.starts_with("/")) {
        id = path.substr(1);
    } else if (web && path.starts_with("/watch?")) {
        std::string_view query = path.substr(7);
        while (!query.empty()) {
            std::string_view pair = query.substr(0, query.find('&'));
            if (pair.starts_with("v=")) {
                id = pair.substr(2);
                break;
            }
            if (pair.size() == query.size()) break;
            query.remove_prefix(pair.size() + 1);
        }
    } else if (web && (path.starts_with("/shorts/") || path.starts_with("/live/"))) {
        id = path.substr(path.find('/', 1) + 1);
    } else {
        return std::nullopt;
    }
    id = id.substr(0, id.find_first_of("?&#/"));
    if (!is_valid_video_id(id)) return std::nullopt;
    return std::string(id);
}

std::vector<std::uint64_t> pulled_watch_times(const SyncSnapshot& snapshot, std::uint64_t now_ms)
{
    // Nothing was watched on the service before 2005; a phone's clock may run ahead by hours
    // (a wrong time zone), not by days. Dates outside that are no dates.
    constexpr std::int64_t earliest_watch = 1'104'537'600;
    constexpr std::int64_t clock_lead = 86'400;
    const auto now_secs = static_cast<std::int64_t>(now_ms / 1000);
    std::vector<std::uint64_t> times;
    times.reserve(snapshot.history.size());
    std::uint64_t anchor = now_ms;
    std::size_t anchor_at = 0;
    for (std::size_t i = 0; i < snapshot.history.size(); ++i) {
        auto dated = snapshot.watched_at.find(snapshot.history[i]);
        if (dated != snapshot.watched_at.end() && dated->second >= earliest_watch &&
            dated->second <= now_secs + clock_lead) {
            anchor = std::min(static_cast<std::uint64_t>(dated->second) * 1000, now_ms);
            anchor_at = i;
            times.push_back(anchor);
            continue;
        }
        std::size_t steps = i - anchor_at;
        times.push_back(anchor > steps ? anchor - steps : 0);
    }
    return times;
}

} // namespace ambro::app
