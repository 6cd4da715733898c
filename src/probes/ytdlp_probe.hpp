#pragma once

#include "probes/probe_run.hpp"
#include "probes/probe_settings.hpp"

#include <string_view>

namespace ambro::probes {

// Search, the first result's details and its channel through the yt-dlp tool.
ProbeResult ytdlp_probe(std::string_view query, const ProbeSettings& settings, Streams io);

} // namespace ambro::probes
