#pragma once

#include "probes/probe_settings.hpp"

#include <optional>
#include <ostream>
#include <span>
#include <string>

namespace ambro::probes {

// Runs the probe the command line (program name included) asks for, on standard output and
// error, and answers the process's exit status: 0, 2 (found nothing), 3 (no frame), or 1 after
// printing "Error: " and the error's debug form. Nothing when no probe comes first among the
// developer flags: the still images, the benchmark or the window are the caller's.
std::optional<int> run(std::span<const std::string> args);

std::optional<int> run(std::span<const std::string> args, const ProbeSettings& settings, std::ostream& out,
                       std::ostream& err);

} // namespace ambro::probes
