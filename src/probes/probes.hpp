#pragma once

// The one entry to the developer modes: the first the command line asks for, run instead of the window.

#include "probes/probe_settings.hpp"

#include <optional>
#include <ostream>
#include <span>
#include <string>

namespace ambro::probes {

// Runs the developer mode (a probe, the still images or the scroll benchmark) the command line
// (program name included) asks for first, on standard output and error, and answers the process's
// exit status: 0, 2 (found nothing), 3 (no frame), or 1 after printing "Error: " and the error's
// debug form. Nothing when no mode is asked for: the window is the caller's.
std::optional<int> run(std::span<const std::string> args);

std::optional<int> run(std::span<const std::string> args, const ProbeSettings& settings, std::ostream& out,
                       std::ostream& err);

} // namespace ambro::probes
