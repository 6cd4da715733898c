/*
 * Gathers the probe settings from the application's own environment readers; other fields keep
 * their defaults.
 */
#include "probes/probe_settings.hpp"

#include "app/setup.hpp"

namespace ambro::probes {

ProbeSettings probe_settings_from_env()
{
    ProbeSettings settings;
    settings.endpoints = app::service_endpoints_from_env();
    settings.ytdlp_program = app::ytdlp_program_from_env();
    return settings;
}

} // namespace ambro::probes
