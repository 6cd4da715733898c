#pragma once

#include "probes/probe_run.hpp"
#include "probes/probe_settings.hpp"

#include <string_view>

namespace ambro::probes {

// Compares the channel avatars of the two metadata sources and fetches them through the store.
ProbeResult avatars_probe(std::string_view query, const ProbeSettings& settings, Streams io);

} // namespace ambro::probes
