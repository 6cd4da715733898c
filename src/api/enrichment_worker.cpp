/*
 * Gives each community service a lane: a bounded queue of video ids and a thread that works
 * through it one id at a time. submit() puts an id in the lanes whose switch is on and returns
 * without waiting; the lane's thread then calls enrich(), which sends the answer or a note as an
 * event. The threads share one HTTP client and one set of endpoints, both const, and each has its
 * own sender. A thread ends when its queue is closed, which the destructor relies on.
 */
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
namespace {

using Service = EnrichmentWorker::Service;

// The position here is also the lane's index in lanes_, which has a fixed size of 3: a service
// added here needs a lane there.
constexpr std::array<Service, 3> services{Service::SponsorBlock, Service::DeArrow, Service::Dislikes};

const char* thread_name(Service service)
{
    switch (service) {
    case Service::SponsorBlock: return "ambro-sponsorblock";
    case Service::DeArrow: return "ambro-dearrow";
    case Service::Dislikes: return "ambro-dislikes";
    }
    return "ambro-enrich";
}

bool switched_on(Service service, const fetch_request::Enrich& request)
{
    switch (service) {
    case Service::SponsorBlock: return request.segments;
    case Service::DeArrow: return request.branding;
    case Service::Dislikes: return request.dislikes;
    }
    return false;
}

} // namespace

void enrich(Service service, const std::string& id, const kesto_net::http::Client& http,
            const ServiceEndpoints& endpoints, kesto_runtime::Sender<FetchEvent>& events)
{
    namespace enrichment = backend::enrichment;
    // The result of a send is dropped: once the receiving end is gone there is nobody left to
    // tell.
    auto note = [&](std::string_view name, const auto& error) {
        (void)events.send(fetch_event::Note{fmt::format("{}: {}", name, error.text())});
    };
    switch (service) {
    case Service::SponsorBlock:
        if (auto segments = enrichment::fetch_skip_segments(http, id, endpoints))
            (void)events.send(fetch_event::Segments{id, std::move(*segments)});
        else
            note("SponsorBlock", segments.error());
        return;
    case Service::DeArrow:
        if (auto branding = enrichment::fetch_branding(http, id, endpoints))
            (void)events.send(
                fetch_event::Branding{id, std::move(branding->title), std::move(branding->thumbnail_url)});
        else
            note("DeArrow", branding.error());
        return;
    case Service::Dislikes:
        if (auto dislikes = enrichment::fetch_dislikes(http, id, endpoints))
            (void)events.send(fetch_event::Dislikes{id, *dislikes});
        else
            note("Dislikes", dislikes.error());
        return;
    }
}

EnrichmentWorker::EnrichmentWorker(kesto_runtime::Sender<FetchEvent> events, kesto_net::http::Client http,
                                   ServiceEndpoints endpoints)
{
    auto shared_http = std::make_shared<const kesto_net::http::Client>(std::move(http));
    auto shared_endpoints = std::make_shared<const ServiceEndpoints>(std::move(endpoints));
    for (std::size_t i = 0; i < services.size(); ++i) {
        auto channel = kesto_runtime::BoundedChannel<std::string>::open(enrich_request_capacity);
        // The sender is held by pointer because the lambda is not mutable, yet enrich() takes a
        // non-const reference. The loop ends when recv() finds the queue closed.
        auto body = [service = services[i], events = std::make_shared<kesto_runtime::Sender<FetchEvent>>(events),
                     videos = std::make_shared<kesto_runtime::Receiver<std::string>>(std::move(channel.receiver)),
                     http = shared_http, endpoints = shared_endpoints] {
            while (auto id = videos->recv()) enrich(service, *id, *http, *endpoints, *events);
        };
        try {
            lanes_[i].thread = kesto_runtime::spawn_named(thread_name(services[i]), std::move(body));
            // Stored only once the thread runs. If the spawn throws, `videos` stays empty and
            // submit() reports the service as not asked, instead of filling a queue nobody reads.
            lanes_[i].videos = std::move(channel.sender);
        } catch (const std::system_error& error) {
            kesto_runtime::log::Logger("ambro::api")
                .error("failed to spawn an enrichment thread",
                       {kesto_runtime::log::field("thread", thread_name(services[i])),
                        kesto_runtime::log::field("error", error.what())});
        }
    }
}

EnrichmentWorker::~EnrichmentWorker()
{
    // A thread waiting in recv() would not return while its queue is open, so closing comes before
    // joining. Closing all of them first lets the threads finish side by side.
    for (Lane& lane : lanes_) lane.videos.reset();
    for (Lane& lane : lanes_)
        if (lane.thread.joinable()) lane.thread.join();
}

bool EnrichmentWorker::submit(const fetch_request::Enrich& request)
{
    bool taken = true;
    for (std::size_t i = 0; i < services.size(); ++i) {
        if (!switched_on(services[i], request)) continue;
        Lane& lane = lanes_[i];
        // `taken` stands last on purpose: in front, one refusal would skip the try_send of the
        // lanes after it. With 8 ids waiting for SponsorBlock, the other two still get the video
        // and the result is false.
        taken = lane.videos && lane.videos->try_send(request.video_id).has_value() && taken;
    }
    return taken;
}

} // namespace ambro::api
