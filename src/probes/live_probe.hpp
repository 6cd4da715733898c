#pragma once

#include "probes/probe_run.hpp"
#include "probes/probe_settings.hpp"

#include <string_view>

namespace ambro::probes {

// Search, then the first result's details, related videos and channel, and trending through the
// InnerTube live backend.
ProbeResult live_probe(std::string_view query, const ProbeSettings& settings, Streams io);

} // namespace ambro::probes
