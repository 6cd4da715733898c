#pragma once

#include <kesto_ui/window/launch.hpp>

namespace ambro::app {

// Runs the window until it closes, then ends what the program started: children still running
// are killed, workers stop their transfers and are waited for. Answers the exit status. A worker
// still busy after the grace ends the process here, without the finalizers that would free the
// libraries it is using; everything the user owns was saved when the window closed.
int run_window(const kesto_ui::launch::LaunchSpec& spec);

} // namespace ambro::app
