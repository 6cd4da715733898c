#pragma once

// Start-up of the device sync: the desktop's key, the peers-file path and the worker thread.

#include "session.hpp"
#include "sync_error.hpp"
#include "worker.hpp"

#include "actions/device_sync.hpp"
#include "kesto_keystore/secret.hpp"
#include "noise/noise.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace ambro::sync {

inline constexpr std::size_t min_key_material = 16;
inline constexpr std::string_view worker_thread_name = "ambro-grayjay-sync";
inline constexpr std::string_view worker_os_thread_name = "ambro-gj-sync";

// The static key pair for key material of at least 16 bytes; the same material gives the same key.
SyncResult<noise::KeyPair> derive_device_key(base::ByteView material);
SyncResult<noise::KeyPair> noise_static_keypair(base::ByteView private_key);
std::string public_key_text(const noise::KeyPair& keys);

// The key pair from the material the portal keeps under the display name.
SyncResult<noise::KeyPair> device_keys(std::string_view display_name, kesto_keystore::SecretPortal& portal);

// "<state>/kesto-ambro/grayjay-peers.json", the state folder from XDG_STATE_HOME or the default.
SyncResult<std::filesystem::path> peers_file_path();

struct StartOptions {
    TransportSettings transport;
    WorkerSettings worker;
    // The peers file; by default `peers_file_path`.
    std::optional<std::filesystem::path> peers_path = std::nullopt;
};

// Never fails: a failure gives a state without a worker whose status tells why. The key is asked
// for on the worker (a keyring may prompt to be unlocked, or not answer for the bus's whole
// timeout): a failure there arrives as the worker's one Unavailable status, after which it takes
// no command.
DeviceSyncState start_device_sync(std::string_view display_name);
DeviceSyncState start_device_sync_with(std::string_view display_name,
                                       std::shared_ptr<kesto_keystore::SecretPortal> portal,
                                       const StartOptions& options = {});

} // namespace ambro::sync
