#include "backend/proxy/invidious.hpp"

#include "backend/ids.hpp"

#include <kesto_net/http/client.hpp>
#include <kesto_net/http/form.hpp>

#include <fmt/format.h>

#include <array>
#include <cstdlib>

namespace ambro::backend::proxy {
namespace {

struct ItagRow {
    std::uint32_t itag;
    std::string_view quality;
    std::string_view mime;
};

constexpr std::array<ItagRow, 2> itags{{
    {22, "720p", "video/mp4; codecs=\"avc1.64001F, mp4a.40.2\""},
    {18, "360p", "video/mp4; codecs=\"avc1.42001E, mp4a.40.2\""},
}};

// The probe asks for this much and reads no more, whatever the server sends.
constexpr std::size_t probe_bytes = 2048;

bool serves_bytes(const kesto_net::http::Client& client, const std::string& url)
{
    auto request = kesto_net::http::Request::get(url);
    request.headers.push_back({"Range", fmt::format("bytes=0-{}", probe_bytes - 1)});
    request.read_at_most = probe_bytes;
    auto response = client.send(request);
    return response && response->is_success() && !response->body.empty();
}

} // namespace

std::vector<std::string> invidious_instances(const ServiceEndpoints& endpoints)
{
    std::vector<std::string> instances;
    if (const char* configured = std::getenv("KESTO_AMBRO_INVIDIOUS")) instances = instance_list(configured);
    instances.insert(instances.end(), endpoints.invidious_instances.begin(), endpoints.invidious_instances.end());
    return instances;
}

InvidiousSettings invidious_settings(const ServiceEndpoints& endpoints)
{
    InvidiousSettings settings;
    settings.instances = invidious_instances(endpoints);
    return settings;
}

std::string invidious_stream_url(std::string_view base, std::string_view video_id, std::uint32_t itag)
{
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    return fmt::format("{}/latest_version?id={}&itag={}&local=true", base, kesto_net::http::form_encode(video_id),
                       itag);
}

std::optional<ProxyStream> resolve_via_invidious(std::string_view video_id, const InvidiousSettings& settings)
{
    if (!valid_video_id(video_id)) return std::nullopt;
    auto client =
        kesto_net::http::blocking_client().user_agent(settings.user_agent).timeout(settings.request_timeout).build();
    if (!client) return std::nullopt;
    const auto deadline = settings.now() + settings.deadline;
    for (const std::string& instance : settings.instances) {
        for (const ItagRow& row : itags) {
            if (settings.now() >= deadline) return std::nullopt;
            // The player opens the URL itself: only http(s) is ever handed on.
            if (!is_http_url(instance)) break;
            std::string url = invidious_stream_url(instance, video_id, row.itag);
            if (!serves_bytes(*client, url)) continue;
            return ProxyStream{std::string(video_id),    std::move(url), std::string(row.mime),
                               std::string(row.quality), row.itag,       true};
        }
    }
    return std::nullopt;
}

} // namespace ambro::backend::proxy
