#pragma once

// When this desktop subscribed to and unsubscribed from each channel, as far as device sync has
// seen: the desktop's side of the phone's rule that the newer of a subscription and a removal
// decides. Kept in its own file beside the peers file, so that an unsubscribe made here survives
// restarts and is pushed to the phones as a removal.

#include "sync_error.hpp"

#include "actions/device_sync.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ambro::sync {

inline constexpr std::size_t max_desktop_subscriptions_bytes = 8 * 1024 * 1024;

struct DesktopSubscriptions {
    // By channel key: Unix seconds since when the desktop holds the channel, as far as this record
    // knows: a channel held before the record began counts from when the record first saw it.
    std::map<std::string, std::int64_t> subscribed;
    // By channel key: Unix seconds when the desktop was seen without the channel.
    std::map<std::string, std::int64_t> removed;
    friend bool operator==(const DesktopSubscriptions&, const DesktopSubscriptions&) = default;

    static constexpr auto json_schema();
};

// Folds the desktop's links as they are now into the record: a channel not held before starts at
// `now`. A channel no longer held is removed at `now` when the links are the whole library; a
// partial list removes nothing, and a fresh library's list drops what the record held before
// without calling it removed.
void observe_desktop_links(DesktopSubscriptions& record, const std::vector<std::string>& links, std::int64_t now,
                           SnapshotScope scope);

struct LoadedDesktopSubscriptions {
    DesktopSubscriptions record;
    // False for a missing file (an empty record).
    bool found = false;
    // The record differs from the file: channels an earlier version recorded with no time (0)
    // count from the load.
    bool changed = false;
    // The file could not be read (damaged, cut short): why. The record then comes from its
    // previous copy when that one reads, else it is empty.
    std::optional<SyncError> damage;
    bool from_previous = false;
};

// Never fails: a damaged file is reported in `damage`.
LoadedDesktopSubscriptions load_desktop_subscriptions(const std::filesystem::path& path, std::int64_t now);
// Keeps the file's contents before the write as its previous copy.
SyncResult<void> save_desktop_subscriptions(const std::filesystem::path& path, const DesktopSubscriptions& record);

} // namespace ambro::sync
