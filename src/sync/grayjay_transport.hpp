#pragma once

// The transport that speaks to Grayjay devices: one Noise session per pairing, pull or push.

#include "payload_records.hpp"
#include "session.hpp"
#include "transport.hpp"

#include "noise/noise.hpp"

#include <cstddef>
#include <map>
#include <mutex>

namespace ambro::sync {

inline constexpr std::size_t max_invite_bytes = invite_room;
inline constexpr std::size_t max_peer_addresses = 32;
inline constexpr std::size_t max_pairing_code_bytes = 1024;

SyncResult<void> validate_device_info(const SyncDeviceInfo& info);
// The invite as JSON, then the whole text as Base64, then the part after the last "/" or ":".
SyncResult<SyncDeviceInfo> read_invite(std::string_view invite);
std::int64_t unix_now_secs();

class GrayjaySyncTransport final : public DeviceSyncTransport {
public:
    GrayjaySyncTransport(noise::KeyPair keys, std::string device_name, TransportSettings settings = {});

    std::string_view name() const override { return "grayjay-sync (Noise IK over TCP 12315)"; }
    bool is_available() const override { return true; }
    SyncResult<std::string> pair_with_invite(const std::string& invite) override;
    SyncResult<void> push_subscriptions(const std::string& peer_id, const SyncSnapshot& snapshot) override;
    SyncResult<PulledFromPeer> sync_with_peer(const std::string& peer_id) override;
    SyncResult<void> restore_peer(const PeerDescriptor& descriptor) override;
    void forget_peer(const std::string& peer_id) override;
    std::optional<PeerDescriptor> peer_descriptor(const std::string& peer_id) const override;
    std::string announced_name(const std::string& peer_id) const override;

    const std::string& own_key_text() const { return own_key_text_; }

private:
    void remember_peer(SyncDeviceInfo info);
    // A copy of what reaches the peer, or the error that it is unknown.
    SyncResult<SyncDeviceInfo> info_of(const std::string& peer_id) const;

    noise::KeyPair keys_;
    std::string own_key_text_;
    std::string device_name_;
    TransportSettings settings_;
    // The maps are shared between a pass and the worker's commands; sessions work on copies.
    mutable std::mutex mutex_;
    std::map<std::string, SyncDeviceInfo> peers_;
    std::map<std::string, std::string> names_;
};

} // namespace ambro::sync
