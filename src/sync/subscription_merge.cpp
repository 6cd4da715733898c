/*
 * Decides, channel by channel, whether a subscription or a removal counts, from the desktop's
 * record and the times its devices report. Pulls are first joined per link; times ahead of the
 * desktop's clock are noted in the record, and later comparisons replace them with their first
 * sight. For that, the noting has to come before the functions that build the outgoing and the
 * imported snapshot. Those fold links into channel keys, so different spellings of one channel
 * meet. In the lookups, -1 means no time at all and loses to every real one, while 0 means a start
 * that is not known.
 */
#include "subscription_merge.hpp"

#include "channel_links.hpp"
#include "newest_times.hpp"

#include <algorithm>

namespace ambro::sync {
namespace {

// The newest settled time per channel key.
Times by_key(const Times& by_link, const DesktopSubscriptions& record)
{
    Times keyed;
    // Links without a channel key drop out. Each time is settled before the newest is picked: a
    // stamp of 5000 first seen at 1000 counts as 1000 and loses to one of 2000.
    for (const auto& [link, when] : by_link)
        if (auto key = channel_link_key(link)) keep_newest(keyed, *key, settled_time(record, when));
    return keyed;
}

std::int64_t time_or(const Times& times, const std::string& key, std::int64_t fallback)
{
    auto found = times.find(key);
    return found == times.end() ? fallback : found->second;
}

void note_ahead(DesktopSubscriptions& record, std::int64_t when, std::int64_t now)
{
    // An existing entry stays as it is: a stamp of 5000 first seen at 1000 still counts as 1000
    // when it is met again at 2000.
    if (when > now) record.ahead.try_emplace(when, now);
}

} // namespace

void merge_pulled(SyncSnapshot& merged, const SyncSnapshot& pulled)
{
    for (const std::string& link : pulled.subscriptions) {
        std::int64_t when = time_or(pulled.subscribed_at, link, 0);
        // The insertion doubles as the test for a new link, so the list holds no link twice,
        // provided that every link already listed has a time. A link pulled without a time gets 0
        // for that reason.
        if (merged.subscribed_at.try_emplace(link, when).second)
            merged.subscriptions.push_back(link);
        else
            keep_newest(merged.subscribed_at, link, when);
    }
    for (const auto& [link, when] : pulled.removed_subscriptions) keep_newest(merged.removed_subscriptions, link, when);
    for (const auto& [link, when] : pulled.watched_at) keep_newest(merged.watched_at, link, when);
}

void note_clock_ahead(DesktopSubscriptions& record, const SyncSnapshot& pulled, std::int64_t now)
{
    for (const auto& [link, when] : pulled.subscribed_at) note_ahead(record, when, now);
    for (const auto& [link, when] : pulled.removed_subscriptions) note_ahead(record, when, now);
    // One pull can add many stamps, hence the loop. The entry with the earliest sight goes, not
    // the one with the smallest stamp; if a dropped stamp is still ahead when it returns, it gets
    // a new, later sight.
    while (record.ahead.size() > max_ahead_stamps) {
        auto oldest = std::ranges::min_element(record.ahead, {}, [](const auto& each) { return each.second; });
        record.ahead.erase(oldest);
    }
}

std::int64_t settled_time(const DesktopSubscriptions& record, std::int64_t when)
{
    auto found = record.ahead.find(when);
    return found == record.ahead.end() ? when : found->second;
}

std::size_t hold_back_offered(DesktopSubscriptions& record, const SyncSnapshot& pulled, std::int64_t last_sync)
{
    std::size_t added = 0;
    for (const std::string& link : pulled.subscriptions) {
        auto key = channel_link_key(link);
        if (!key || record.subscribed.contains(*key)) continue;
        std::int64_t since = time_or(pulled.subscribed_at, link, 0);
        // With a last sync at 1000, a channel held since 999 is held back, and one since 1000
        // counts as new.
        if (settled_time(record, since) >= last_sync) continue;
        // The raw time is stored, not the settled one, because the import compares raw times
        // against it. A repeated channel keeps its latest time and is not counted again.
        auto [at, inserted] = record.held_back.try_emplace(*key, since);
        if (inserted)
            ++added;
        else
            at->second = std::max(at->second, since);
    }
    return added;
}

std::size_t removals_waiting(const SyncSnapshot& pulled, const DesktopSubscriptions& desktop)
{
    Times listed = by_key(pulled.subscribed_at, desktop);
    std::size_t waiting = 0;
    for (const auto& [key, when] : desktop.removed)
        if (auto since = listed.find(key); since != listed.end() && since->second < when) ++waiting;
    return waiting;
}

SyncSnapshot outgoing_for(const SyncSnapshot& pulled, const SyncSnapshot& own, const DesktopSubscriptions& desktop)
{
    Times removed = by_key(pulled.removed_subscriptions, desktop);
    Times listed = by_key(pulled.subscribed_at, desktop);
    // The device's own stamps, to outdate one that ran ahead of this desktop's clock.
    Times raw_removed;
    for (const auto& [link, when] : pulled.removed_subscriptions)
        if (auto key = channel_link_key(link)) keep_newest(raw_removed, *key, when);
    SyncSnapshot outgoing;
    outgoing.channels = own.channels;
    for (const std::string& link : own.subscriptions) {
        auto key = channel_link_key(link);
        // With a removal at 200, a desktop start at 100 and a device start at 150, the channel is
        // left out; a device start at 200 ties and keeps it. A link without a key is sent with no
        // time.
        if (key &&
            time_or(removed, *key, -1) > std::max(time_or(desktop.subscribed, *key, 0), time_or(listed, *key, -1)))
            continue;
        // The desktop's own time, not the push's: a push must not outdate a removal made on
        // another device since the desktop subscribed.
        if (key) {
            if (desktop.start_unknown.contains(*key)) {
                outgoing.subscribed_at.emplace(link, 0);
            } else if (auto since = desktop.subscribed.find(*key); since != desktop.subscribed.end()) {
                // Decided later than the device's removal by this desktop's clock, but not by the
                // device's own, which ran ahead: the device's clock gets the same decision.
                std::int64_t stamp = time_or(raw_removed, *key, -1);
                // For a desktop start at 1000, a raw removal at 5000 gives 5001, and one at 900
                // leaves 1000.
                outgoing.subscribed_at.emplace(link, stamp >= since->second ? stamp + 1 : since->second);
            }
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
    Times device_removed = by_key(merged.removed_subscriptions, desktop);
    Times device_since = by_key(merged.subscribed_at, desktop);
    for (const std::string& link : merged.subscriptions) {
        auto key = channel_link_key(link);
        if (!key || desktop.subscribed.contains(*key)) continue;
        std::int64_t raw_since = time_or(merged.subscribed_at, link, 0);
        std::int64_t since = settled_time(desktop, raw_since);
        // Only a strictly later removal cancels: with a start at 100, a removal at 100 lets the
        // subscription in and one at 101 does not.
        if (time_or(device_removed, *key, -1) > since || time_or(desktop.removed, *key, -1) > since) continue;
        // Raw against raw: a channel held back at 500 stays out while the device still reports
        // 500, and comes in at 501, a fresh subscription.
        if (auto held = desktop.held_back.find(*key); held != desktop.held_back.end() && raw_since <= held->second)
            continue;
        decided.subscriptions.push_back(link);
        decided.subscribed_at.emplace(link, raw_since);
    }
    for (const auto& [link, raw_when] : merged.removed_subscriptions) {
        auto key = channel_link_key(link);
        if (!key) continue;
        std::int64_t when = settled_time(desktop, raw_when);
        auto held = desktop.subscribed.find(*key);
        // A channel the desktop does not hold needs no removal, and on a tie the desktop keeps its
        // subscription.
        if (held == desktop.subscribed.end() || held->second >= when) continue;
        // A device subscription at the same time or later, perhaps from another device in the
        // merged pulls, also overrules the removal.
        if (time_or(device_since, *key, -1) >= when) continue;
        decided.removed_subscriptions.emplace(link, raw_when);
    }
    return decided;
}

} // namespace ambro::sync
