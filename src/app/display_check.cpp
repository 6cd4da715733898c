// The environment's display, as SDL's X11 and Wayland drivers find it.
#include "app/display_check.hpp"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace ambro::app {
namespace {

bool names_something(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

// libwayland's own default when WAYLAND_DISPLAY is unset.
bool default_wayland_socket()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || *runtime != '/') return false;
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(runtime) / "wayland-0", error);
}

} // namespace

std::optional<std::string> missing_display()
{
    if (names_something("SDL_VIDEODRIVER") || names_something("DISPLAY") || names_something("WAYLAND_DISPLAY") ||
        default_wayland_socket())
        return std::nullopt;
    return std::string("No display could be opened: the window needs an X11 or Wayland session, and neither "
                       "DISPLAY nor WAYLAND_DISPLAY names one.");
}

} // namespace ambro::app
