#pragma once

// How the worker reaches devices. One real implementation (GrayjaySyncTransport); tests use fakes.

#include "sync_error.hpp"

#include "actions/device_sync.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace ambro::sync {

// What one pull brought.
struct PulledFromPeer {
    SyncSnapshot snapshot;
    // The device sent its watch history; a phone sends none when it has none, so its absence
    // after a complete answer is not an error.
    bool history_arrived = false;
    // The name the device gave itself when it authorized the session; empty when it gave none.
    std::string announced_name;
    // The device's history was too large to take: its size in bytes (inflated, as far as counted).
    std::optional<std::size_t> history_too_large = {};
    // That size is a floor: the history is larger still.
    bool history_size_is_floor = false;
};

// A pass reaches devices on a thread of its own while the worker pairs, approves and revokes:
// implementations are safe to call from both at once.
class DeviceSyncTransport {
public:
    virtual ~DeviceSyncTransport() = default;

    virtual std::string_view name() const = 0;
    virtual bool is_available() const = 0;
    // The invite is wiped by the caller; implementations wipe their own copies.
    virtual SyncResult<std::string> pair_with_invite(const std::string& invite) = 0;
    virtual SyncResult<void> push_subscriptions(const std::string& peer_id, const SyncSnapshot& snapshot) = 0;
    virtual SyncResult<PulledFromPeer> sync_with_peer(const std::string& peer_id) = 0;
    virtual SyncResult<void> restore_peer(const PeerDescriptor& descriptor) = 0;
    virtual void forget_peer(const std::string& peer_id) = 0;
    virtual std::optional<PeerDescriptor> peer_descriptor(const std::string& peer_id) const = 0;
    // The name a device gave itself when it was paired; empty when it gave none.
    virtual std::string announced_name(const std::string& peer_id) const
    {
        (void)peer_id;
        return {};
    }
};

} // namespace ambro::sync
