#pragma once

// Deciding subscriptions between the desktop and its devices. Each side says when it subscribed
// to and unsubscribed from a channel; for every channel the newer of the two counts, the way the
// phone decides itself. Channels are compared by their link key, whatever form each side wrote.

#include "desktop_subscriptions.hpp"

#include "actions/device_sync.hpp"

namespace ambro::sync {

// Adds one device's pull: the union of subscriptions with the newest start per link, the
// newest removal per link and the newest watch date per history link.
void merge_pulled(SyncSnapshot& merged, const SyncSnapshot& pulled);

// Remembers every subscription or removal time of a pull that is later than `now`: it counts as
// `now`, its first sight, at this and every later pass.
void note_clock_ahead(DesktopSubscriptions& record, const SyncSnapshot& pulled, std::int64_t now);
// A device's time as the desktop counts it: a time first seen ahead of its clock is that sight.
std::int64_t settled_time(const DesktopSubscriptions& record, std::int64_t when);

// Channels the device held at `last_sync`, its last sync before the record was lost, that the
// desktop does not hold: recorded as held back. Answers how many were added.
std::size_t hold_back_offered(DesktopSubscriptions& record, const SyncSnapshot& pulled, std::int64_t last_sync);

// How many of the desktop's removals the device still holds from before them: an empty push,
// which the device cannot take, leaves them waiting.
std::size_t removals_waiting(const SyncSnapshot& pulled, const DesktopSubscriptions& desktop);

// What goes to one device: the desktop's subscriptions less those the device removed after both
// the desktop and the device itself last took them, each with the time the desktop took it (none,
// 0, when it does not know; just past the device's own removal when that stamp ran ahead), and the
// desktop's own removals.
SyncSnapshot outgoing_for(const SyncSnapshot& pulled, const SyncSnapshot& own, const DesktopSubscriptions& desktop);

// What the desktop imports from the merged pulls: the subscriptions it does not hold that no
// newer removal (the devices' or its own) cancels and that are not held back, and the removals
// newer than both the desktop's and the devices' subscription of that channel. History and
// settings pass as they are.
SyncSnapshot decided_import(const SyncSnapshot& merged, const DesktopSubscriptions& desktop);

} // namespace ambro::sync
