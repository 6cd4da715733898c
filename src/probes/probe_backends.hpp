#pragma once

#include "backend/live/live_backend.hpp"
#include "backend/ytdlp/ytdlp_backend.hpp"
#include "probes/probe_settings.hpp"

#include <kesto_net/http/client.hpp>
#include <kesto_ui/images/image_store.hpp>

#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace ambro::probes {

// The yt-dlp backend after its version check; the error reads "yt-dlp backend: {}".
std::expected<backend::ytdlp::YtDlpBackend, std::string> build_ytdlp(const ProbeSettings& settings);

// The metadata-only InnerTube backend, or the client's build failure as it came.
std::expected<std::unique_ptr<backend::live::LiveBackend>, api::BackendError> build_live(const ProbeSettings& settings);

struct ResolvedStream {
    std::string quality;
    std::string url;
};

// A stream the engine can open: yt-dlp's own first, the Invidious resolver when that fails or
// gives no URL.
std::optional<ResolvedStream> resolve_playable_stream(backend::ytdlp::YtDlpBackend& ytdlp, std::string_view video_id,
                                                      const ProbeSettings& settings);

std::expected<kesto_net::http::Client, std::string> probe_http_client(const ProbeSettings& settings);

// A store that fetches over the network; with no client it fetches nothing.
kesto_ui::image_store::ImageStore networked_image_store(const ProbeSettings& settings);

} // namespace ambro::probes
