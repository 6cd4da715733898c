#include "subscription_merge.hpp"

#include "channel_links.hpp"
#include "newest_times.hpp"

#include <algorithm>

namespace ambro::sync {
namespace {

// The newest time per channel key.
Times by_key(const Times& by_link)
{
    Times keyed;
    for (const auto& [link, when] : by_link)
        if (auto key = channel_link_key(link)) keep_newest(keyed, *key, when);
    return keyed;
}

std::int64_t time_or(const Times& times, const std::string& key, std::int64_t fallback)
{
    auto found = times.find(key);
    return found == times.end() ? fallback : found->second;
}

} // namespace

void merge_pulled(SyncSnapshot& merged, const SyncSnapshot& pulled)
{
    for (const std::string& link : pulled.subscriptions) {
        std::int64_t when = time_or(pulled.subscribed_at, link, 0);
        if (merged.subscribed_at.try_emplace(link, when).second)
            merged.subscriptions.push_back(link);
        else
            keep_newest(merged.subscribed_at, link, when);
    }
    for (const auto& [link, when] : pulled.removed_subscriptions) keep_newest(merged.removed_subscriptions, link, when);
    for (const auto& [link, when] : pulled.watched_at) keep_newest(merged.watched_at, link, when);
}

SyncSnapshot outgoing_for(const SyncSnapshot& pulled, const SyncSnapshot& own, const DesktopSubscriptions& desktop)
{
    Times removed = by_key(pulled.removed_subscriptions);
    Times listed = by_key(pulled.subscribed_at);
    SyncSnapshot outgoing;
    outgoing.channels = own.channels;
    for (const std::string& link : own.subscriptions) {
        auto key = channel_link_key(link);
        if (key &&
            time_or(removed, *key, -1) > std::max(time_or(desktop.subscribed, *key, 0), time_or(listed, *key, -1)))
            continue;
        // The desktop's own time, not the push's: a push must not outdate a removal made on
        // another device since the desktop subscribed.
        if (key) {
            if (auto since = desktop.subscribed.find(*key); since != desktop.subscribed.end())
                outgoing.subscribed_at.emplace(link, since->second);
        }
        outgoing.subscriptions.push_back(link);
    }
    for (const auto& [key, when] : desktop.removed)
        outgoing.removed_subscriptions.emplace(grayjay_channel_url(key), when);
    return outgoing;
}

SyncSnapshot decided_import(const SyncSnapshot& merged, const DesktopSubscriptions& desktop)
{
    SyncSnapshot decided;
    decided.history = merged.history;
    decided.watched_at = merged.watched_at;
    decided.settings = merged.settings;
    Times device_removed = by_key(merged.removed_subscriptions);
    Times device_since = by_key(merged.subscribed_at);
    for (const std::string& link : merged.subscriptions) {
        auto key = channel_link_key(link);
        if (!key || desktop.subscribed.contains(*key)) continue;
        std::int64_t since = time_or(merged.subscribed_at, link, 0);
        if (time_or(device_removed, *key, -1) > since || time_or(desktop.removed, *key, -1) > since) continue;
        decided.subscriptions.push_back(link);
        decided.subscribed_at.emplace(link, since);
    }
    for (const auto& [link, when] : merged.removed_subscriptions) {
        auto key = channel_link_key(link);
        if (!key) continue;
        auto held = desktop.subscribed.find(*key);
        if (held == desktop.subscribed.end() || held->second >= when) continue;
        if (time_or(device_since, *key, -1) >= when) continue;
        decided.removed_subscriptions.emplace(link, when);
    }
    return decided;
}

} // namespace ambro::sync
