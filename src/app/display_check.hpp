#pragma once

// Whether the window has a display to open on, asked before anything starts: without one SDL falls
// back to a driver that draws nowhere, and the program would run unseen.

#include <optional>
#include <string>

namespace ambro::app {

// Why no display can be opened, in the user's words; none when the environment names one (or the
// user chose SDL's video driver).
std::optional<std::string> missing_display();

} // namespace ambro::app
