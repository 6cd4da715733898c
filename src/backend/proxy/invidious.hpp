#pragma once

#include "library/service_endpoints.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ambro::backend::proxy {

// A progressive stream that an Invidious instance served bytes of.
struct ProxyStream {
    std::string video_id;
    std::string url;
    std::string mime;
    std::string quality;
    std::uint32_t itag = 0;
    bool has_audio = true;
    friend bool operator==(const ProxyStream&, const ProxyStream&) = default;
};

struct InvidiousSettings {
    std::vector<std::string> instances;
    std::string user_agent =
        "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36";
    std::chrono::milliseconds request_timeout{2500};
    // No attempt starts once this much time has passed.
    std::chrono::milliseconds deadline{6000};
    std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
};

// The instances named by KESTO_AMBRO_INVIDIOUS (comma-separated), then the built-in ones.
std::vector<std::string> invidious_instances(const ServiceEndpoints& endpoints = {});

InvidiousSettings invidious_settings(const ServiceEndpoints& endpoints = {});

// base + "/latest_version?id={}&itag={}&local=true", the base without trailing "/".
std::string invidious_stream_url(std::string_view base, std::string_view video_id, std::uint32_t itag);

// The first instance and itag (720p, then 360p) whose stream URL serves bytes before the deadline.
std::optional<ProxyStream> resolve_via_invidious(std::string_view video_id, const InvidiousSettings& settings);

} // namespace ambro::backend::proxy
