#pragma once

#include <filesystem>

namespace kesto_safewrite {

// Where an unreadable file is kept before starting fresh: "name.corrupt-20261214T171900Z", with a
// counter when that name is taken, so nothing is ever overwritten.
std::filesystem::path aside_name(const std::filesystem::path& path);

} // namespace kesto_safewrite
