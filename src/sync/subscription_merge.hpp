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

// What goes to one device: the desktop's subscriptions less those the device removed after both
// the desktop and the device itself last took them, each with the time the desktop took it, and
// the desktop's own removals.
SyncSnapshot outgoing_for(const SyncSnapshot& pulled, const SyncSnapshot& own, const DesktopSubscriptions& desktop);

// What the desktop imports from the merged pulls: the subscriptions it does not hold that no
// newer removal (the devices' or its own) cancels, and the removals newer than both the desktop's
// and the devices' subscription of that channel. History and settings pass as they are.
SyncSnapshot decided_import(const SyncSnapshot& merged, const DesktopSubscriptions& desktop);

} // namespace ambro::sync
