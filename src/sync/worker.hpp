#pragma once

// The body of the device-sync thread: commands in, statuses and pulled data out.

#include "transport.hpp"

#include "actions/device_sync.hpp"
#include "kesto_runtime/channel.hpp"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace ambro::sync {

inline constexpr std::size_t max_paired_devices = 64;

struct WorkerSettings {
    // A quiet spell this long re-runs the last sync pass.
    std::chrono::milliseconds idle_wait{300'000};
};

void device_sync_worker_main(kesto_runtime::Receiver<SyncCommand> commands, kesto_runtime::Sender<SyncEvent> events,
                             std::filesystem::path peers_path, std::string own_key,
                             std::unique_ptr<DeviceSyncTransport> transport, WorkerSettings settings = {});

std::vector<std::string> approved_peer_ids(const std::vector<PeerRecord>& peers);

} // namespace ambro::sync
