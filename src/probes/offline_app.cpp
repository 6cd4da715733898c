/*
 * Fills an AppSetup with local replacements for the application's services and builds the state
 * from it, so that developer modes run without an account, device sync or fetch worker.
 */
#include "probes/offline_app.hpp"

#include <kesto_runtime/channel.hpp>

#include <optional>

namespace ambro::probes {

app::AmbroApp offline_app(std::function<kesto_player::engine::MediaEngine()> make_engine)
{
    app::AppSetup setup;
    setup.owner = [] { return OwnerIdentity{"user:developer", std::nullopt}; };
    setup.open_history = [](std::string_view key) { return open_owner_history_in(std::nullopt, key); };
    // An empty std::function tests as false, so calling offline_app without an argument selects
    // the synthesized engine.
    setup.make_engine =
        make_engine ? std::move(make_engine) : [] { return kesto_player::engine::MediaEngine::new_synthesized(); };
    setup.start_sync = [] { return sync_unavailable_state("Device sync is off in developer modes"); };
    // Requests land in a channel whose far end is gone: the application sees a closed worker.
    setup.spawn_fetch = [](const app::AppSetup&) {
        auto requests = kesto_runtime::BoundedChannel<api::FetchRequest>::open(api::fetch_request_capacity);
        auto events = kesto_runtime::BoundedChannel<api::FetchEvent>::open(api::fetch_event_capacity);
        // Two ends are handed over; the request receiver and the event sender are destroyed when
        // this lambda returns.
        return api::FetchLink{std::move(requests.sender), std::move(events.receiver)};
    };
    return app::build_app_state(std::move(setup));
}

} // namespace ambro::probes
