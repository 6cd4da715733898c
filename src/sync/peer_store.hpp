#pragma once

// The peers file: the paired devices, their approval state and routes. No secrets.

#include "sync_error.hpp"

#include "actions/device_sync.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ambro::sync {

inline constexpr std::size_t max_peer_records = 64;
inline constexpr std::size_t max_peer_store_bytes = 1'048'576;

// What the file holds beyond the records this version reads, written back as it was found.
// Values are JSON texts as the file held them, so numbers keep every digit.
struct PeerFileRest {
    // The file's own members this version does not know.
    std::map<std::string, std::string> file_fields;
    // Each record's, and its descriptor's, by record id.
    std::map<std::string, std::map<std::string, std::string>> record_fields;
    std::map<std::string, std::map<std::string, std::string>> descriptor_fields;
    // Records that could not be read (or beyond the 64 the file may hold), kept under
    // "unreadable_peers" so that nothing of them is lost.
    std::vector<std::string> unreadable;
    friend bool operator==(const PeerFileRest&, const PeerFileRest&) = default;
};

struct LoadedPeerStore {
    std::vector<PeerRecord> peers;
    PeerFileRest rest;
    // The file could not be read as a peers file (damaged, cut short, too large): why. The
    // records then come from its previous copy when that one reads, else there are none.
    std::optional<SyncError> damage;
    bool from_previous = false;
    // Records of the list that this load could not read and set aside.
    std::size_t left_out = 0;
    // A file a newer version wrote: its version. What it holds is read as far as this version
    // knows it, and the file is left as it is.
    std::optional<std::uint64_t> newer_version;
};

// A missing file is an empty list; nothing is created or moved, and temporaries a killed write
// left beside the file are removed. Fails only when the file cannot be opened or read, or is not
// a regular file.
SyncResult<LoadedPeerStore> load_peer_store(const std::filesystem::path& path);
// Keeps the file's contents before the write as its previous copy.
SyncResult<void> save_peer_store(const std::filesystem::path& path, const std::vector<PeerRecord>& records,
                                 const PeerFileRest& rest = {});

// Adds what another window saved to `records`: records only it holds are appended (with what
// they hold beyond this version's fields); of a record both hold, the one whose latest approval or
// revocation is newer is kept, with the later of the two last syncs.
void merge_peer_records(std::vector<PeerRecord>& records, PeerFileRest& rest, const LoadedPeerStore& saved);

std::string peer_store_text(const std::vector<PeerRecord>& records, const PeerFileRest& rest = {});

} // namespace ambro::sync
