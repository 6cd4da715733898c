#include "app/setup.hpp"

#include "app/app.hpp"
#include "app/woken_relay.hpp"
#include "stores/library_cache.hpp"
#include "stores/owner_identity.hpp"
#include "sync/start.hpp"

#include <kesto_net/http/client.hpp>
#include <kesto_runtime/channel.hpp>
#include <kesto_runtime/log.hpp>
#include <kesto_runtime/workers.hpp>

#include <cstdlib>
#include <memory>
#include <system_error>
#include <utility>

namespace ambro::app {
namespace {

// Few events wait between the worker and the relay: the application's channel holds the rest.
constexpr std::size_t relay_capacity = 4;

void override_from_env(std::string& field, const char* name)
{
    if (const char* value = std::getenv(name); value && *value) field = value;
}

} // namespace

kesto_runtime::Receiver<api::FetchEvent> woken_fetch_events(kesto_runtime::Receiver<api::FetchEvent> events)
{
    auto outer = kesto_runtime::BoundedChannel<api::FetchEvent>::open(api::fetch_event_capacity);
    relay_with_wakes("ambro-fetch-wake", std::move(events), std::move(outer.sender));
    return std::move(outer.receiver);
}

DeviceSyncState woken_device_sync(DeviceSyncState state)
{
    if (!state.events) return state;
    auto outer = kesto_runtime::UnboundedChannel<SyncEvent>::open();
    try {
        relay_with_wakes("ambro-sync-wake", std::move(*state.events), std::move(outer.sender));
    } catch (const std::system_error& error) {
        // The worker's own channel is gone with the relay: its events would never arrive.
        kesto_runtime::log::Logger("ambro::app")
            .error("failed to spawn the device-sync relay thread", {kesto_runtime::log::field("error", error.what())});
        state.commands.reset();
        state.events.reset();
        state.status = {SyncStatusKind::Unavailable, "Could not start the device-sync worker.", {}, std::nullopt};
        return state;
    }
    state.events.emplace(std::move(outer.receiver));
    return state;
}

api::FetchLink spawn_woken_fetch_worker(api::FetchServices services)
{
    auto inner = kesto_runtime::BoundedChannel<api::FetchEvent>::open(relay_capacity);
    auto requests = kesto_runtime::BoundedChannel<api::FetchRequest>::open(api::fetch_request_capacity);
    auto body = [sender = std::make_shared<kesto_runtime::Sender<api::FetchEvent>>(std::move(inner.sender)),
                 receiver = std::make_shared<kesto_runtime::Receiver<api::FetchRequest>>(std::move(requests.receiver)),
                 services = std::make_shared<api::FetchServices>(std::move(services))]() mutable {
        api::run_fetch_worker(std::move(*sender), std::move(*receiver), std::move(*services));
    };
    try {
        auto events = woken_fetch_events(std::move(inner.receiver));
        kesto_runtime::workers::spawn("ambro-fetch", std::move(body));
        return api::FetchLink{std::move(requests.sender), std::move(events)};
    } catch (const std::system_error& error) {
        // Without the worker the request channel has no receiver: every send fails visibly.
        kesto_runtime::log::Logger("ambro::api")
            .error("failed to spawn the ambro-fetch worker thread", {kesto_runtime::log::field("error", error.what())});
    }
    auto closed = kesto_runtime::BoundedChannel<api::FetchEvent>::open(api::fetch_event_capacity);
    return api::FetchLink{std::move(requests.sender), std::move(closed.receiver)};
}

ServiceEndpoints service_endpoints_from_env()
{
    ServiceEndpoints endpoints;
    override_from_env(endpoints.web_origin, "KESTO_AMBRO_WEB_ORIGIN");
    override_from_env(endpoints.music_origin, "KESTO_AMBRO_MUSIC_ORIGIN");
    override_from_env(endpoints.mobile_origin, "KESTO_AMBRO_MOBILE_ORIGIN");
    override_from_env(endpoints.innertube_api_origin, "KESTO_AMBRO_INNERTUBE_ORIGIN");
    override_from_env(endpoints.image_origin, "KESTO_AMBRO_IMAGE_ORIGIN");
    override_from_env(endpoints.short_link_origin, "KESTO_AMBRO_SHORT_LINK_ORIGIN");
    override_from_env(endpoints.sponsorblock_origin, "KESTO_AMBRO_SPONSORBLOCK_ORIGIN");
    override_from_env(endpoints.dearrow_thumbnail_origin, "KESTO_AMBRO_DEARROW_THUMB_ORIGIN");
    override_from_env(endpoints.return_dislike_origin, "KESTO_AMBRO_DISLIKE_ORIGIN");
    // Those named by KESTO_AMBRO_INVIDIOUS go in front of these: without this one a run pointed at
    // its own instance would still ask the public ones once its own fails.
    std::string builtin;
    override_from_env(builtin, "KESTO_AMBRO_INVIDIOUS_BUILTIN");
    if (!builtin.empty()) endpoints.invidious_instances = instance_list(builtin);
    return endpoints;
}

std::string ytdlp_program_from_env()
{
    std::string program = AppSetup{}.ytdlp_program;
    override_from_env(program, "KESTO_AMBRO_YTDLP");
    return program;
}

AppSetup complete_setup(AppSetup setup)
{
    if (!setup.owner) setup.owner = [] { return load_owner_identity(); };
    if (!setup.open_history) setup.open_history = [](std::string_view key) { return open_owner_history(key); };
    if (!setup.make_engine) setup.make_engine = [] { return kesto_player::engine::MediaEngine::create(); };
    if (!setup.start_sync)
        setup.start_sync = [] { return woken_device_sync(sync::start_device_sync(sync_display_name)); };
    if (!setup.spawn_fetch)
        setup.spawn_fetch = [](const AppSetup& own) {
            return spawn_woken_fetch_worker(api::default_fetch_services(own.endpoints, own.ytdlp_program));
        };
    if (!setup.clock) setup.clock = now_ms;
    if (!setup.library_cache_path) setup.library_cache_path = [] { return ambro::library_cache_path(); };
    return setup;
}

AppSetup default_setup()
{
    AppSetup setup;
    setup.endpoints = service_endpoints_from_env();
    setup.ytdlp_program = ytdlp_program_from_env();
    override_from_env(setup.demo_clip_url, "KESTO_AMBRO_DEMO_CLIP");
    return complete_setup(std::move(setup));
}

} // namespace ambro::app
