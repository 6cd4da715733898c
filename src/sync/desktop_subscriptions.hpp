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
#include <set>
#include <string>
#include <vector>

namespace ambro::sync {

inline constexpr std::size_t max_desktop_subscriptions_bytes = 8 * 1024 * 1024;
// Phone times seen ahead of this desktop's clock that the record remembers; the oldest go first.
inline constexpr std::size_t max_ahead_stamps = 4096;

struct DesktopSubscriptions {
    // By channel key: Unix seconds since when the desktop holds the channel, as far as this record
    // knows: a channel held before the record began counts from when the record first saw it.
    std::map<std::string, std::int64_t> subscribed;
    // By channel key: Unix seconds when the desktop was seen without the channel.
    std::map<std::string, std::int64_t> removed;
    // Keys of `subscribed` held before the record first saw them: when the desktop took them is
    // not known, so they are offered with no time that could beat a removal a phone holds.
    std::set<std::string> start_unknown = {};
    // Channels a phone held at its last sync before this record was lost, by key, with the
    // phone's subscription time: this desktop may have removed them, so they are not taken back
    // unless the phone subscribes to them anew.
    std::map<std::string, std::int64_t> held_back = {};
    // Phone times that were later than this desktop's clock when first seen, with when that was:
    // such a time counts as its first sight, so a phone clock running ahead decides nothing early.
    std::map<std::int64_t, std::int64_t> ahead = {};
    // When both copies of the record were found unreadable.
    std::optional<std::int64_t> lost_at = {};
    friend bool operator==(const DesktopSubscriptions&, const DesktopSubscriptions&) = default;
};

// Folds the desktop's links as they are now into the record: a channel not held before starts at
// `now`, of unknown start when `first_sight` (the record sees the library for the first time). A
// channel no longer held is removed at `now` when the links are the whole library; a partial list
// removes nothing, and a fresh library's list drops what the record held before without calling
// it removed.
void observe_desktop_links(DesktopSubscriptions& record, const std::vector<std::string>& links, std::int64_t now,
                           SnapshotScope scope, bool first_sight = false);

// Adds to `record` what another window changed since `base`, the record as this window last read
// or wrote it: a channel it changed takes its state, unless this window changed it too and its
// own change is the newer. Held-back channels and clock stamps are joined.
void merge_desktop_subscriptions(DesktopSubscriptions& record, const DesktopSubscriptions& saved,
                                 const DesktopSubscriptions& base);

struct LoadedDesktopSubscriptions {
    DesktopSubscriptions record;
    // The record as the file itself held it, before the load's repairs: the base that later
    // saves merge another window's changes against.
    DesktopSubscriptions as_found;
    // False for a missing file (an empty record).
    bool found = false;
    // The record differs from the file: channels an earlier version recorded with no time (0)
    // count from the load.
    bool changed = false;
    // The file could not be read (damaged, cut short): why. The record then comes from its
    // previous copy when that one reads, else it is empty.
    std::optional<SyncError> damage;
    bool from_previous = false;
    // A file a newer version wrote: its version. It is read as far as this version knows it and
    // must be left as it is.
    std::optional<std::uint64_t> newer_version;
};

// Never fails: a damaged file is reported in `damage`. Temporaries a killed write left beside the
// file are removed.
LoadedDesktopSubscriptions load_desktop_subscriptions(const std::filesystem::path& path, std::int64_t now);
// Keeps the file's contents before the write as its previous copy.
SyncResult<void> save_desktop_subscriptions(const std::filesystem::path& path, const DesktopSubscriptions& record);
// Merges what another window saved since `base` (the record as this window last read or wrote
// it) into `record`, then saves it and makes it the new base: neither window's changes are lost.
// A file that does not read is written over as before.
SyncResult<void> save_merged_desktop_subscriptions(const std::filesystem::path& path, DesktopSubscriptions& record,
                                                   DesktopSubscriptions& base);

} // namespace ambro::sync
