#pragma once

#include "api/fetch_messages.hpp"
#include "backend/live/live_catalogue.hpp"
#include "backend/proxy/invidious.hpp"
#include "library/backend.hpp"
#include "library/service_endpoints.hpp"

#include <kesto_net/http/client.hpp>
#include <kesto_runtime/channel.hpp>

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace ambro::api {

inline constexpr std::size_t fetch_request_capacity = 32;
inline constexpr std::size_t fetch_event_capacity = 128;

// What the application shows when a request cannot be queued: the queue is full, or the worker
// is not running (its thread could not start).
inline constexpr std::string_view too_many_pending_text = "Too many requests are pending. Please try again.";
inline constexpr std::string_view worker_gone_text =
    "Nothing can be fetched: the part of Ambro that asks the service is not running. Restart Ambro to try again.";
constexpr std::string_view refused_text(kesto_runtime::SendError reason)
{
    return reason == kesto_runtime::SendError::Closed ? worker_gone_text : too_many_pending_text;
}

// The application's end of the worker.
struct FetchLink {
    kesto_runtime::Sender<FetchRequest> requests;
    kesto_runtime::Receiver<FetchEvent> events;
};

// Queues the request without waiting; a full channel or a gone worker hands it back with the reason.
std::optional<kesto_runtime::Rejected<FetchRequest>> send_without_waiting(FetchLink& link, FetchRequest request);

// Everything the worker reaches the outside through; tests put fakes in.
struct FetchServices {
    // The shared client of the enrichment services.
    std::function<std::expected<kesto_net::http::Client, kesto_net::http::HttpError>()> http_client;
    // The yt-dlp backend when the tool runs.
    std::function<std::expected<std::unique_ptr<Backend>, BackendError>()> probe_ytdlp;
    // The metadata-only InnerTube backend.
    backend::live::LiveBackendFactory live_backend;
    // A stream through public Invidious instances.
    std::function<std::optional<backend::proxy::ProxyStream>(std::string_view video_id)> invidious;
    // Whether the service answers at the origin at all, asked after a request failed: the status
    // says offline only when it does not.
    std::function<bool(std::string_view origin)> service_answers;
    ServiceEndpoints endpoints;
};

// The real services against the given endpoints: user agent "ambro/0.1 (+kesto)" and 8 s per
// request for the enrichment client, the yt-dlp program (a name is looked up on PATH), the
// Invidious instances, the metadata-only InnerTube backend, and 5 s to see whether the service
// answers at all.
FetchServices default_fetch_services(ServiceEndpoints endpoints = {}, std::string ytdlp_program = "yt-dlp");

// The worker body: serves requests one at a time until every request sender is gone.
void run_fetch_worker(kesto_runtime::Sender<FetchEvent> events, kesto_runtime::Receiver<FetchRequest> requests,
                      FetchServices services);

using ThreadStarter = std::function<std::thread(std::string name, std::function<void()> body)>;

// Starts the detached "ambro-fetch" thread. When it cannot start, the error is logged and the
// link's worker end is gone, so every send fails as for a full channel.
FetchLink spawn_fetch_worker(FetchServices services, const ThreadStarter& start_thread);
FetchLink spawn_fetch_worker(FetchServices services);
FetchLink spawn_fetch_worker();

} // namespace ambro::api
