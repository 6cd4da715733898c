#pragma once

#include "kesto_safewrite/safewrite.hpp"

#include <filesystem>

namespace kesto_safewrite {

// Where a file's contents from before its last write are kept: "<name>.previous" beside it.
std::filesystem::path previous_path(const std::filesystem::path& path);

// Writes like `write_private`, first keeping what `path` holds as its previous copy (in place of
// the one kept before), so that a file later found damaged can fall back to what it held before
// its last write. Call it only while `path` holds contents its reader accepted. Without a file at
// `path` the previous copy stays as it is.
WriteResult write_private_keeping_previous(const std::filesystem::path& path, base::ByteView bytes);

} // namespace kesto_safewrite
