/*
 * Works out the user's folders from the environment, read anew at each call. The XDG variable wins
 * when it is usable, else a fixed path under HOME is taken, and without a usable HOME there is no
 * answer.
 */
#include "kesto_locations/locations.hpp"

#include <cstdlib>
#include <string>

namespace kesto_locations {

std::optional<std::filesystem::path> env_dir(std::string_view name)
{
    // getenv needs a terminated string, which a string_view doesn't promise, hence the copy.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr || *value == '\0') return std::nullopt;
    std::filesystem::path dir(value);
    if (!dir.is_absolute()) return std::nullopt;
    return dir;
}

namespace {
std::optional<std::filesystem::path> under_home(std::string_view relative)
{
    auto home = env_dir("HOME");
    if (!home) return std::nullopt;
    // The argument must stay relative, since joining an absolute path would drop the home folder.
    return *home / relative;
}
} // namespace

std::optional<std::filesystem::path> data_dir()
{
    if (auto dir = env_dir("XDG_DATA_HOME")) return dir;
    return under_home(".local/share");
}

std::optional<std::filesystem::path> state_dir()
{
    if (auto dir = env_dir("XDG_STATE_HOME")) return dir;
    return under_home(".local/state");
}

std::optional<std::filesystem::path> cache_dir()
{
    if (auto dir = env_dir("XDG_CACHE_HOME")) return dir;
    return under_home(".cache");
}

std::filesystem::path temp_dir()
{
    if (auto dir = env_dir("TMPDIR")) return *dir;
    return "/tmp";
}

} // namespace kesto_locations
