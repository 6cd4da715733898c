#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

// Where the user's files live. Nothing here creates a folder.
namespace kesto_locations {

// The folder named by an environment variable; it counts only when set, non-empty and absolute.
std::optional<std::filesystem::path> env_dir(std::string_view name);

// The user's local data directory: XDG_DATA_HOME, else ~/.local/share.
std::optional<std::filesystem::path> data_dir();

// The user's state directory: XDG_STATE_HOME, else ~/.local/state.
std::optional<std::filesystem::path> state_dir();

// The user's cache directory: XDG_CACHE_HOME, else ~/.cache.
std::optional<std::filesystem::path> cache_dir();

// TMPDIR when it is usable, else /tmp.
std::filesystem::path temp_dir();

} // namespace kesto_locations
