#pragma once

// When this desktop subscribed to and unsubscribed from each channel, as far as device sync has
// seen: the desktop's side of the phone's rule that the newer of a subscription and a removal
// decides. Kept in its own file beside the peers file, so that an unsubscribe made here survives
// restarts and is pushed to the phones as a removal.

#include "sync_error.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace ambro::sync {

inline constexpr std::size_t max_desktop_subscriptions_bytes = 8 * 1024 * 1024;

struct DesktopSubscriptions {
    // By channel key: Unix seconds since when the desktop holds the channel; 0 when it held it
    // before this record began (older than anything a phone says).
    std::map<std::string, std::int64_t> subscribed;
    // By channel key: Unix seconds when the desktop was seen without the channel.
    std::map<std::string, std::int64_t> removed;
    friend bool operator==(const DesktopSubscriptions&, const DesktopSubscriptions&) = default;

    static constexpr auto json_schema();
};

// Folds the desktop's links as they are now into the record: a channel not held before starts at
// `now` (at 0 when the record is new), a channel no longer held is removed at `now`.
void observe_desktop_links(DesktopSubscriptions& record, const std::vector<std::string>& links, std::int64_t now,
                           bool first_sight);

// A missing file is an empty record and tells so through `found`.
SyncResult<DesktopSubscriptions> load_desktop_subscriptions(const std::filesystem::path& path, bool& found);
SyncResult<void> save_desktop_subscriptions(const std::filesystem::path& path, const DesktopSubscriptions& record);

} // namespace ambro::sync
