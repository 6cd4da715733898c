#pragma once

// Everything the application reaches the outside through. The defaults are the real services;
// tests and the developer modes put their own in.

#include "actions/device_sync.hpp"
#include "api/fetch_worker.hpp"
#include "library/service_endpoints.hpp"
#include "stores/history_store.hpp"
#include "stores/owner_identity.hpp"

#include <kesto_player/engine.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ambro::app {

// The demo clip of the preview states; the synthesized engine plays it without a network.
inline constexpr std::string_view default_demo_clip_url = "https://demo.kesto.invalid/clip.mp4";
inline constexpr std::string_view sync_display_name = "Kesto Ambro";

class AmbroApp;

struct AppSetup {
    ServiceEndpoints endpoints;
    // The yt-dlp program the fetch worker runs (a name is looked up on PATH).
    std::string ytdlp_program = "yt-dlp";
    std::string demo_clip_url = std::string(default_demo_clip_url);
    // The history owner key and what the user must know about its file.
    std::function<OwnerIdentity()> owner;
    std::function<OwnerHistoryStore(std::string_view owner_key)> open_history;
    std::function<kesto_player::engine::MediaEngine()> make_engine;
    std::function<DeviceSyncState()> start_sync;
    // Spawns the fetch worker; called at most once, by the first request.
    std::function<api::FetchLink(const AppSetup&)> spawn_fetch;
    std::function<std::uint64_t()> clock;
    // Where what was fetched about the held items is kept between runs; none keeps nothing.
    std::function<std::optional<std::filesystem::path>()> library_cache_path;
    // Called after every layout pass with the placed tree, and when playback starts, stops or passes a
    // whole second (ticks lay nothing out); end-to-end runs report from here.
    std::function<void(const AmbroApp&)> after_layout;
};

// The real services against the endpoints the environment names (see service_endpoints_from_env).
AppSetup default_setup();
// Fills every empty hook of `setup` with the real one.
AppSetup complete_setup(AppSetup setup);

// The worker on its own thread, its events relayed to the application with a wake of the loop.
api::FetchLink spawn_woken_fetch_worker(api::FetchServices services);
// The worker's events as the application receives them, each with a wake of the loop. Throws
// std::system_error when the relay's thread cannot start.
kesto_runtime::Receiver<api::FetchEvent> woken_fetch_events(kesto_runtime::Receiver<api::FetchEvent> events);
// The device-sync worker's events, each with a wake of the loop; a state without a worker is
// answered as it is.
DeviceSyncState woken_device_sync(DeviceSyncState state);

// Service origins from KESTO_AMBRO_* variables over the defaults, so a test or a deployment can
// point every service elsewhere.
ServiceEndpoints service_endpoints_from_env();
// KESTO_AMBRO_YTDLP, else "yt-dlp" looked up on PATH.
std::string ytdlp_program_from_env();

} // namespace ambro::app
