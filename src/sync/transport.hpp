#pragma once

// How the worker reaches devices. One real implementation (GrayjaySyncTransport); tests use fakes.

#include "sync_error.hpp"

#include "actions/device_sync.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace ambro::sync {

class DeviceSyncTransport {
public:
    virtual ~DeviceSyncTransport() = default;

    virtual std::string_view name() const = 0;
    virtual bool is_available() const = 0;
    // The invite is wiped by the caller; implementations wipe their own copies.
    virtual SyncResult<std::string> pair_with_invite(const std::string& invite) = 0;
    virtual SyncResult<void> push_subscriptions(const std::string& peer_id, const SyncSnapshot& snapshot) = 0;
    virtual SyncResult<SyncSnapshot> sync_with_peer(const std::string& peer_id) = 0;
    virtual SyncResult<void> restore_peer(const PeerDescriptor& descriptor) = 0;
    virtual void forget_peer(const std::string& peer_id) = 0;
    virtual std::optional<PeerDescriptor> peer_descriptor(const std::string& peer_id) const = 0;
};

} // namespace ambro::sync
