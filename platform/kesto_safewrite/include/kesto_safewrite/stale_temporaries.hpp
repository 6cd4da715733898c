#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>

namespace kesto_safewrite {

// A write in progress keeps its temporary file for well under this.
inline constexpr std::chrono::seconds stale_temporary_age{60};

// Removes the temporary files a killed writer left beside `path` (".<name>.tmp-*", regular files
// not changed for `stale_temporary_age`); the target itself is never touched. Answers how many went.
std::size_t remove_stale_temporaries(const std::filesystem::path& path);

} // namespace kesto_safewrite
