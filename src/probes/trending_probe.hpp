#pragma once

#include "probes/probe_run.hpp"
#include "probes/probe_settings.hpp"

namespace ambro::probes {

// The live backend's trending endpoint, else a popular feed composed from topic searches.
ProbeResult trending_probe(const ProbeSettings& settings, Streams io);

} // namespace ambro::probes
