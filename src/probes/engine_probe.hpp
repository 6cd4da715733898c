#pragma once

#include "probes/probe_run.hpp"
#include "probes/probe_settings.hpp"

#include <string_view>

namespace ambro::probes {

// Resolves a stream for the video and plays it through the media engine, counting the distinct
// pictures it shows; status 3 when there was none.
ProbeResult engine_probe(std::string_view video_id, const ProbeSettings& settings, Streams io);

} // namespace ambro::probes
