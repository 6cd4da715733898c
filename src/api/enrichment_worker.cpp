#include "api/enrichment_worker.hpp"

#include "backend/enrichment/dearrow.hpp"
#include "backend/enrichment/dislikes.hpp"
#include "backend/enrichment/sponsorblock.hpp"

#include <kesto_runtime/log.hpp>
#include <kesto_runtime/thread.hpp>

#include <fmt/format.h>

#include <memory>
#include <system_error>

namespace ambro::api {

void enrich(const fetch_request::Enrich& request, const kesto_net::http::Client& http,
            const ServiceEndpoints& endpoints, kesto_runtime::Sender<FetchEvent>& events)
{
    namespace enrichment = backend::enrichment;
    const std::string& id = request.video_id;
    auto note = [&](std::string text) { (void)events.send(fetch_event::Note{std::move(text)}); };
    if (request.segments) {
        if (auto segments = enrichment::fetch_skip_segments(http, id, endpoints)) {
            (void)events.send(fetch_event::Segments{id, std::move(*segments)});
        } else {
            note(fmt::format("SponsorBlock: {}", segments.error().text()));
        }
    }
    if (request.branding) {
        if (auto branding = enrichment::fetch_branding(http, id, endpoints)) {
            (void)events.send(
                fetch_event::Branding{id, std::move(branding->title), std::move(branding->thumbnail_url)});
        } else {
            note(fmt::format("DeArrow: {}", branding.error().text()));
        }
    }
    if (request.dislikes) {
        if (auto dislikes = enrichment::fetch_dislikes(http, id, endpoints)) {
            (void)events.send(fetch_event::Dislikes{id, *dislikes});
        } else {
            note(fmt::format("Dislikes: {}", dislikes.error().text()));
        }
    }
}

EnrichmentWorker::EnrichmentWorker(kesto_runtime::Sender<FetchEvent> events, kesto_net::http::Client http,
                                   ServiceEndpoints endpoints)
{
    auto channel = kesto_runtime::BoundedChannel<fetch_request::Enrich>::open(enrich_request_capacity);
    auto body = [events = std::make_shared<kesto_runtime::Sender<FetchEvent>>(std::move(events)),
                 requests =
                     std::make_shared<kesto_runtime::Receiver<fetch_request::Enrich>>(std::move(channel.receiver)),
                 http = std::make_shared<kesto_net::http::Client>(std::move(http)),
                 endpoints = std::make_shared<ServiceEndpoints>(std::move(endpoints))] {
        while (auto request = requests->recv()) enrich(*request, *http, *endpoints, *events);
    };
    try {
        thread_ = kesto_runtime::spawn_named("ambro-enrich", std::move(body));
        requests_ = std::move(channel.sender);
    } catch (const std::system_error& error) {
        kesto_runtime::log::Logger("ambro::api")
            .error("failed to spawn the ambro-enrich thread", {kesto_runtime::log::field("error", error.what())});
    }
}

EnrichmentWorker::~EnrichmentWorker()
{
    requests_.reset();
    if (thread_.joinable()) thread_.join();
}

bool EnrichmentWorker::submit(fetch_request::Enrich request)
{
    return requests_ && requests_->try_send(std::move(request)).has_value();
}

} // namespace ambro::api
