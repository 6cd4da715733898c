#pragma once

// The peers file: the paired devices, their approval state and routes. No secrets.

#include "sync_error.hpp"

#include "actions/device_sync.hpp"

#include <cstddef>
#include <filesystem>
#include <vector>

namespace ambro::sync {

inline constexpr std::size_t max_peer_records = 64;
inline constexpr std::size_t max_peer_store_bytes = 1'048'576;

// A missing file is an empty list; nothing is created.
SyncResult<std::vector<PeerRecord>> load_peer_store(const std::filesystem::path& path);
SyncResult<void> save_peer_store(const std::filesystem::path& path, const std::vector<PeerRecord>& records);

std::string peer_store_text(const std::vector<PeerRecord>& records);

} // namespace ambro::sync
