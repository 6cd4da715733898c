#pragma once

// The history owner key: "user:" and a text that stays the same for one user across runs.

#include <filesystem>
#include <optional>
#include <string>

namespace ambro {

struct OwnerIdentity {
    std::string key;
    // Set when a damaged key file was kept aside: earlier history is no longer shown.
    std::optional<std::string> notice;
};

// Computed once per process; later calls return the same identity.
const OwnerIdentity& load_owner_identity();

// One computation against the given local data directory. Without one no file is read or
// written: a shared temporary folder could be prepared by another user. A key file that exists
// is never overwritten: a damaged one is renamed aside before a new key takes its place.
OwnerIdentity compute_owner_identity(const std::optional<std::filesystem::path>& data_dir);

std::filesystem::path owner_identity_path(const std::filesystem::path& data_dir);

} // namespace ambro
