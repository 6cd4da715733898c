#pragma once

#include <string>
#include <string_view>

namespace kesto_actions {

// A readable label from a code identifier: "SetVideoLiked" and "set_video_liked" both give
// "Set video liked". ASCII letters only change case.
std::string humanize_identifier(std::string_view identifier);

} // namespace kesto_actions
