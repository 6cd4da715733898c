/*
 * Builds the backends, HTTP client and image store that the probes share, from one ProbeSettings.
 * Most failures come back as values for the caller to report, but the store hides a missing client
 * by fetching nothing.
 */
#include "probes/probe_backends.hpp"

#include "backend/proxy/invidious.hpp"

#include <kesto_ui/window/wake.hpp>

namespace ambro::probes {

std::expected<backend::ytdlp::YtDlpBackend, std::string> build_ytdlp(const ProbeSettings& settings)
{
    backend::ytdlp::YtDlpSettings ytdlp;
    ytdlp.program = settings.ytdlp_program;
    ytdlp.endpoints = settings.endpoints;
    // The version check hands back the backend itself, so a caller gets one just when the program
    // answered.
    auto built = backend::ytdlp::ytdlp_version(std::move(ytdlp));
    if (!built) return std::unexpected("yt-dlp backend: " + built.error().text());
    return std::move(*built);
}

std::expected<std::unique_ptr<backend::live::LiveBackend>, api::BackendError> build_live(const ProbeSettings& settings)
{
    return backend::live::build_metadata_only_backend(settings.endpoints);
}

std::expected<kesto_net::http::Client, std::string> probe_http_client(const ProbeSettings& settings)
{
    auto client =
        kesto_net::http::blocking_client().user_agent(settings.user_agent).timeout(settings.http_timeout).build();
    if (!client) return std::unexpected(client.error().text());
    return std::move(*client);
}

std::optional<ResolvedStream> resolve_playable_stream(backend::ytdlp::YtDlpBackend& ytdlp, std::string_view video_id,
                                                      const ProbeSettings& settings)
{
    // An empty URL counts as a failure even if the call succeeded, and leads on to Invidious. The
    // reasons of both failures are dropped, so a caller learns just that no stream was found.
    if (auto direct = ytdlp.resolve_stream(video_id); direct && !direct->url.empty()) {
        return ResolvedStream{direct->quality, direct->url};
    }
    auto proxied =
        backend::proxy::resolve_via_invidious(video_id, backend::proxy::invidious_settings(settings.endpoints));
    if (!proxied) return std::nullopt;
    return ResolvedStream{proxied->quality, proxied->url};
}

kesto_ui::image_store::ImageStore networked_image_store(const ProbeSettings& settings)
{
    // A probe asks for every picture of its page at once, then waits for them.
    kesto_ui::image_store::Limits limits;
    // Raised for pages with many pictures, because callers queue a whole page of requests before
    // waiting.
    limits.max_queued = 1024;
    auto client = probe_http_client(settings);
    // Callers get a usable store in either case. Here its fetcher answers nullopt for every URL,
    // so pictures stay missing and the probe can still draw its page.
    if (!client)
        return kesto_ui::image_store::ImageStore::create(
            [](const std::string&) -> std::optional<std::string> { return std::nullopt; }, limits, {},
            kesto_ui::wake::wake_loop);
    return kesto_ui::image_store::ImageStore::create(kesto_ui::image_store::http_fetcher(*client), limits, {},
                                                     kesto_ui::wake::wake_loop);
}

} // namespace ambro::probes
