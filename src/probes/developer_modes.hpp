#pragma once

#include "probes/probe_settings.hpp"

#include <optional>
#include <ostream>
#include <span>
#include <string>

namespace ambro::probes {

// Runs the still images or the scroll benchmark when the command line asks for them first among
// the developer flags, and answers the exit status (1 after printing "Error: " and the error);
// nothing otherwise.
std::optional<int> run_developer_mode(std::span<const std::string> args);

std::optional<int> run_developer_mode(std::span<const std::string> args, const ProbeSettings& settings,
                                      std::ostream& out, std::ostream& err);

} // namespace ambro::probes
