#pragma once

#include "api/fetch_messages.hpp"
#include "library/service_endpoints.hpp"

#include <kesto_net/http/client.hpp>
#include <kesto_runtime/channel.hpp>

#include <cstddef>
#include <optional>
#include <thread>

namespace ambro::api {

inline constexpr std::size_t enrich_request_capacity = 8;

// The community services on a thread of their own ("ambro-enrich"): a service that does not answer
// holds up only the next enrichment, never a stream, a page or a search.
class EnrichmentWorker {
public:
    EnrichmentWorker(kesto_runtime::Sender<FetchEvent> events, kesto_net::http::Client http,
                     ServiceEndpoints endpoints);
    // Closes the queue and waits for the request in hand.
    ~EnrichmentWorker();
    EnrichmentWorker(const EnrichmentWorker&) = delete;
    EnrichmentWorker& operator=(const EnrichmentWorker&) = delete;

    // False when the queue is full or the thread never started; the request is then dropped.
    bool submit(fetch_request::Enrich request);

private:
    std::optional<kesto_runtime::Sender<fetch_request::Enrich>> requests_;
    std::thread thread_;
};

// One request's fetches in order, each failure a note and the next fetch still made; a service
// whose switch is off is not contacted.
void enrich(const fetch_request::Enrich& request, const kesto_net::http::Client& http,
            const ServiceEndpoints& endpoints, kesto_runtime::Sender<FetchEvent>& events);

} // namespace ambro::api
