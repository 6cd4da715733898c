#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace kesto_ui::launch {

// Xlib parses the locale's compose table (half a megabyte of text, ~17 ms) each time a window
// opens its input method, and keeps the parsed table only in a folder it is pointed at
// (XCOMPOSECACHE) or in a system folder distributions do not create. This points it at
// `<cache_root>/<program>/compose` (created private) unless the user named a folder already, and
// answers the folder set. Call it before any thread starts: it sets an environment variable.
std::optional<std::filesystem::path> use_compose_cache(const std::optional<std::filesystem::path>& cache_root,
                                                       std::string_view program);

} // namespace kesto_ui::launch
