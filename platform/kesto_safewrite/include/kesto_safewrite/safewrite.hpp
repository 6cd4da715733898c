#pragma once

#include "base/bytes.hpp"

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <system_error>

// Atomic file replacement: the target holds either its old bytes or all the new ones.
namespace kesto_safewrite {

using WriteResult = std::expected<void, std::error_code>;

// Missing parent folders are created with mode 0700, each synced into its parent; the file gets
// exactly `mode`. The bytes go to a new temporary file beside the target (never through a link), are
// synced, renamed over the target, and the folder is synced. On failure the temporary file is removed and the target is
// untouched.
WriteResult write_creating_parent_with_mode(const std::filesystem::path& path, base::ByteView bytes, mode_t mode);

// The same with mode 0600.
WriteResult write_private(const std::filesystem::path& path, base::ByteView bytes);

} // namespace kesto_safewrite
