#pragma once

#include <expected>
#include <filesystem>
#include <system_error>

namespace kesto_safewrite {

// Renames a file that could not be read to "<name>.corrupt-20261214T171900Z" beside it ("-2", "-3"
// ... when that name is taken), never replacing another file, so a fresh one can take its place
// while the old bytes stay for the user. Answers the new path.
std::expected<std::filesystem::path, std::error_code> keep_aside(const std::filesystem::path& path);

} // namespace kesto_safewrite
