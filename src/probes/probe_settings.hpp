#pragma once

#include "library/service_endpoints.hpp"

#include <kesto_player/engine.hpp>

#include <chrono>
#include <string>

namespace ambro::probes {

// What the probes reach the outside through; tests point every origin and the tool at fakes.
struct ProbeSettings {
    ServiceEndpoints endpoints;
    // The yt-dlp program; a name is looked up on PATH.
    std::string ytdlp_program = "yt-dlp";
    kesto_player::engine::EngineSettings engine;
    // How long the engine probe watches playback for pictures.
    std::chrono::milliseconds engine_watch{20'000};
    std::chrono::milliseconds engine_poll{15};
    // Bounded waits on the image store: the whole avatar collection, then each single check.
    std::chrono::milliseconds avatar_store_wait{30'000};
    std::chrono::milliseconds avatar_check_wait{15'000};
    std::string user_agent = "ambro/0.1 (+kesto)";
    std::chrono::milliseconds http_timeout{15'000};
};

// The settings the program itself would use: every origin and the tool as the KESTO_AMBRO_*
// variables name them.
ProbeSettings probe_settings_from_env();

} // namespace ambro::probes
