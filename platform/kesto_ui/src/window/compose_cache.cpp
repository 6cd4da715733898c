/*
 * Prepares the folder first and sets the variable last, so a failure on the way leaves the
 * environment as it was and yields no folder.
 */
#include "compose_cache.hpp"

#include <cstdlib>
#include <system_error>

namespace kesto_ui::launch {

std::optional<std::filesystem::path> use_compose_cache(const std::optional<std::filesystem::path>& cache_root,
                                                       std::string_view program)
{
    if (const char* named = std::getenv("XCOMPOSECACHE"); named && *named) return std::nullopt;
    if (!cache_root || program.empty()) return std::nullopt;
    std::filesystem::path folder = *cache_root / program / "compose";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // `create_directories` returns false for a folder that already exists, so success is judged by
    // the error code and the check on the path.
    if (error || !std::filesystem::is_directory(folder, error)) return std::nullopt;
    // Xlib writes its cache only into a folder no one else can write to.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                 error);
    // A folder whose permissions could not be narrowed is not used.
    if (error) return std::nullopt;
    if (::setenv("XCOMPOSECACHE", folder.c_str(), 0) != 0) return std::nullopt;
    return folder;
}

} // namespace kesto_ui::launch
