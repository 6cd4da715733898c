#pragma once

// The history owner key: "user:" and a text that stays the same for one user across runs.

#include <filesystem>
#include <optional>
#include <string>

namespace ambro {

struct OwnerIdentity {
    std::string key;
    // What the user must know about the key file: it was damaged and kept aside (shown at every
    // start while the kept copy is there), or it could not be read.
    std::optional<std::string> notice;
    // The key file exists but could not be read: its key is unknown, so no history may be kept
    // under `key` (a stand-in) until it can be read again.
    bool key_unreadable = false;
};

// Computed once per process; later calls return the same identity.
const OwnerIdentity& load_owner_identity();

// One computation against the given local data directory. Without one no file is read or
// written: a shared temporary folder could be prepared by another user. A key file that exists
// is never overwritten: a damaged one is renamed aside before a new key takes its place, and one
// that cannot be read is left as it is.
OwnerIdentity compute_owner_identity(const std::optional<std::filesystem::path>& data_dir);

std::filesystem::path owner_identity_path(const std::filesystem::path& data_dir);

} // namespace ambro
