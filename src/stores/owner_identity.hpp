#pragma once

// The history owner key: "user:" and a text that stays the same for one user across runs.

#include <filesystem>
#include <optional>
#include <string>

namespace ambro {

// Computed once per process; later calls return the same key.
const std::string& load_owner_identity();

// One computation against the given local data directory. Without one no file is read or
// written: a shared temporary folder could be prepared by another user.
std::string compute_owner_identity(const std::optional<std::filesystem::path>& data_dir);

std::filesystem::path owner_identity_path(const std::filesystem::path& data_dir);

} // namespace ambro
