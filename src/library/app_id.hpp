#pragma once

#include <string_view>

namespace ambro {

// The application identifier that dispatch contexts and the launch specification carry.
inline constexpr std::string_view app_id = "io.kst.ambro";

} // namespace ambro
