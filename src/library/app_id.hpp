#pragma once

#include <string_view>

namespace ambro {

// The application identifier that dispatch contexts and the launch specification carry.
inline constexpr std::string_view app_id = "io.kst.ambro";
// Where the desktop's search finds the library (the installed search-provider file names it too).
inline constexpr std::string_view search_provider_path = "/io/kst/ambro/SearchProvider";

} // namespace ambro
