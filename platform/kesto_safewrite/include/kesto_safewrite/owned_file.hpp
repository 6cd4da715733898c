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

// Why an owned file was not read. Unreadable: the system refused or failed to read it (permissions,
// I/O), so it may be fine and must be left alone. Untrusted: what is there is no file to read (a
// link, another user's file, not a regular file, too large, swapped while opening).
struct OwnedFileProblem {
    enum class Kind { Unreadable, Untrusted };
    Kind kind = Kind::Untrusted;
    std::string text; // display text ("library-cache.json exceeds its size limit", "Permission denied", ...)
};

std::expected<base::Bytes, OwnedFileProblem> read_owned_file_classified(const std::filesystem::path& path,
                                                                        const OwnedFileRead& how);
// The same with the display text alone.
std::expected<base::Bytes, std::string> read_owned_file(const std::filesystem::path& path, const OwnedFileRead& how);

// The checks on metadata taken without following a final link, in the order a caller reports them.
// The text says what is wrong without naming the file ("exceeds its size limit"): the caller knows
// which file it is.
std::expected<void, std::string> check_owned_regular(const struct ::stat& info, std::size_t max_bytes);

// Creates `folder` with missing parents, then sets the folder itself (never a link there) to 0700.
std::expected<void, std::string> ensure_private_folder(const std::filesystem::path& folder);

} // namespace kesto_safewrite
