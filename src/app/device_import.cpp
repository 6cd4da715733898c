#include "app/device_import.hpp"

#include "app/history_and_devices.hpp"

#include "library/channel_reference.hpp"

#include <algorithm>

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

// The link of a subscription entry whose channel the library has no record of: a link, a bare
// channel id (as a channel page stores it) or a handle.
std::optional<std::string> link_of_bare_entry(std::string_view entry, const ServiceEndpoints& endpoints)
{
    if (auto link = canonical_share_link(entry, endpoints)) return link;
    if (is_channel_id(entry)) return canonical_link_prefix(endpoints) + "channel/" + std::string(entry);
    if (entry.starts_with('@') && channel_path_key(entry)) return canonical_link_prefix(endpoints) + std::string(entry);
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
                snapshot.subscriptions.push_back(std::move(*link));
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
        if (is_channel_id(channel->id)) by_id = canonical_link_prefix(endpoints) + "channel/" + channel->id;
        std::optional<std::string> link = by_id ? by_id : by_handle;
        if (!link) {
            snapshot.scope = SnapshotScope::Partial;
            continue;
        }
        SyncChannel known{channel->name, {}};
        if (by_id && by_handle) known.other_links.push_back(*by_handle);
        snapshot.channels.insert_or_assign(*link, std::move(known));
        snapshot.subscriptions.push_back(std::move(*link));
    }
    snapshot.history = model.history.video_ids;
    snapshot.settings = model.library.settings;
    return snapshot;
}

namespace {

// Whether a subscription entry names the key's channel: by itself (a link or a bare channel id,
// also of a channel the model has no record of), or through the record of the channel it is the id of.
bool entry_names(const AmbroModel& model, std::string_view entry, const std::string& key,
                 const ServiceEndpoints& endpoints)
{
    if (subscription_entry_key(entry, endpoints) == key) return true;
    const Channel* channel = model.fetched.channel_by_id(entry);
    if (!channel) return false;
    if (key == "channel/" + channel->id) return true;
    std::string handle = channel->handle.starts_with("http")
                             ? channel->handle
                             : canonical_link_prefix(endpoints) + std::string(without_leading_slashes(channel->handle));
    return !channel->handle.empty() && subscription_entry_key(handle, endpoints) == key;
}

} // namespace

bool link_already_subscribed(const AmbroModel& model, std::string_view link, const ServiceEndpoints& endpoints)
{
    return subscription_entry_for_link(model, link, endpoints).has_value();
}

std::optional<std::string> subscription_entry_for_link(const AmbroModel& model, std::string_view link,
                                                       const ServiceEndpoints& endpoints)
{
    if (auto held = std::ranges::find(model.library.subscriptions, link); held != model.library.subscriptions.end())
        return *held;
    auto key = subscription_entry_key(link, endpoints);
    if (!key) return std::nullopt;
    for (const std::string& entry : model.library.subscriptions)
        if (entry_names(model, entry, *key, endpoints)) return entry;
    return std::nullopt;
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
