#pragma once

// Reading files that only their owner may have written: no links, regular files of the effective
// user, a size cap, and owner-only permissions fixed on the open descriptor.

#include "base/bytes.hpp"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace kesto_safewrite {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct OwnedFileRead {
    std::size_t max_bytes = 0;
    // The file seen before opening; a different one after opening means it was swapped.
    std::optional<FileIdentity> expected;
    // Permission bits other than 0600 are set to 0600 through the descriptor.
    bool enforce_private_mode = false;
};

// Errors are display texts ("history file exceeds size limit", ...).
std::expected<base::Bytes, std::string> read_owned_file(const std::filesystem::path& path, const OwnedFileRead& how);

// The checks on metadata taken without following a final link, in the order a caller reports them.
std::expected<void, std::string> check_owned_regular(const struct ::stat& info, std::size_t max_bytes);

// Creates `folder` with missing parents, then sets the folder itself (never a link there) to 0700.
std::expected<void, std::string> ensure_private_folder(const std::filesystem::path& folder);

} // namespace kesto_safewrite
