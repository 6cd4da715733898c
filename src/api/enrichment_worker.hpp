#pragma once

#include "api/fetch_messages.hpp"
#include "library/service_endpoints.hpp"

#include <kesto_net/http/client.hpp>
#include <kesto_runtime/channel.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>

namespace ambro::api {

inline constexpr std::size_t enrich_request_capacity = 8;

// The community services each on a thread of their own ("ambro-sponsorblock", "ambro-dearrow",
// "ambro-dislikes"), asked at once for a video, each within the client's own time-out: a service
// that does not answer holds up only its own next answers, never another service's, a stream, a
// page or a search.
class EnrichmentWorker {
public:
    enum class Service { SponsorBlock, DeArrow, Dislikes };

    EnrichmentWorker(kesto_runtime::Sender<FetchEvent> events, kesto_net::http::Client http,
                     ServiceEndpoints endpoints);
    // Closes the queues and waits for the requests in hand.
    ~EnrichmentWorker();
    EnrichmentWorker(const EnrichmentWorker&) = delete;
    EnrichmentWorker& operator=(const EnrichmentWorker&) = delete;

    // Queues the video for every service whose switch is on; false when one of them could not take
    // it (its queue is full or its thread never started): that service is then not asked.
    bool submit(const fetch_request::Enrich& request);

private:
    struct Lane {
        std::optional<kesto_runtime::Sender<std::string>> videos;
        std::thread thread;
    };
    std::array<Lane, 3> lanes_;
};

// Asks one service about one video and sends its answer, or a note with why there is none.
void enrich(EnrichmentWorker::Service service, const std::string& video_id, const kesto_net::http::Client& http,
            const ServiceEndpoints& endpoints, kesto_runtime::Sender<FetchEvent>& events);

} // namespace ambro::api
