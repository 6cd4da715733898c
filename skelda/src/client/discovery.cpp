#include "client/discovery.hpp"

#include "client/http_errors.hpp"
#include "skelda/response/error_body.hpp"
#include "util/regex.hpp"

#include <kesto_net/http/status.hpp>

#include <fmt/format.h>

#include <chrono>
#include <mutex>
#include <shared_mutex>

namespace skelda::client {

namespace {

using std::chrono::hours;

bool fresh(const CacheEntry<ClientData>& entry, UtcSeconds now)
{
    if (!entry.data) return false;
    UtcSeconds updated = entry.last_update.value_or(UtcSeconds{});
    return updated > now - hours(24);
}

bool discovery_allowed(const CacheEntry<ClientData>& entry, UtcSeconds now)
{
    return !(entry.retry_at && now <= *entry.retry_at && entry.failed_version &&
             *entry.failed_version == detail::package_version);
}

struct Source {
    std::string sw_url;      // empty: no service-worker script
    std::string sw_referrer; // Origin and Referer of the script request
    std::string page_url;
    std::optional<std::string> page_user_agent;
};

Source source_of(const SkeldaSettings& settings, ClientType type)
{
    switch (type) {
    case ClientType::Desktop:
        return {
            settings.web_origin + "/sw.js", settings.web_origin, settings.web_origin + "/results?search_query=", {}};
    case ClientType::DesktopMusic:
        return {settings.music_origin + "/sw.js", settings.music_origin, settings.music_origin, {}};
    case ClientType::Mobile:
        return {settings.mobile_origin + "/sw.js", settings.music_origin,
                settings.mobile_origin + "/results?search_query=", std::string(mobile_user_agent)};
    default: return {{}, {}, settings.tv_page, std::string(tv_user_agent)};
    }
}

std::expected<std::string, error::Error> version_from_sw(const detail::SkeldaInner& inner, const Source& source)
{
    auto request = kesto_net::http::Request::get(source.sw_url);
    request.headers = {{"Origin", source.sw_referrer}, {"Referer", source.sw_referrer}, {"Cookie", "SOCS=CAISAiAD"}};
    auto body = http_request(inner, request);
    if (!body) return std::unexpected(body.error());
    auto version = util::get_cg_from_regex(util::client_version_regex(), *body, 1);
    if (!version) {
        return std::unexpected(
            error::extraction(error::ExtractionError::InvalidData{"Could not find client version in sw.js"}));
    }
    return *version;
}

} // namespace

std::string_view fixed_client_version(ClientType type)
{
    switch (type) {
    case ClientType::Desktop: return "2.20241216.05.00";
    case ClientType::DesktopMusic: return "1.20241216.01.00";
    case ClientType::Mobile: return "2.20241217.07.00";
    case ClientType::Tv: return "7.20241211.14.00";
    case ClientType::Android: return "19.44.38";
    case ClientType::Ios: return "20.03.02";
    }
    return {};
}

std::expected<std::string, error::Error> http_request(const detail::SkeldaInner& inner,
                                                      const kesto_net::http::Request& request)
{
    const std::uint32_t retries = inner.settings.retries;
    std::expected<kesto_net::http::Response, kesto_net::http::HttpError> outcome =
        std::unexpected(kesto_net::http::HttpError{kesto_net::http::HttpError::Kind::Transport, "no attempt"});
    for (std::uint32_t n = 0; n <= retries; ++n) {
        outcome = inner.http.send(request);
        std::string message;
        if (!outcome) {
            if (!outcome.error().is_timeout()) break;
            message = "timeout";
        } else {
            auto status = outcome->status;
            if (outcome->is_success()) break;
            if (status != 429 && !(status >= 500 && status <= 599)) break;
            message = kesto_net::http::status_text(status);
        }
        if (n == retries) break;
        auto delay = detail::retry_delay(n, 1000, 60000, 3);
        inner.log.warn("Retry attempt",
                       {kesto_runtime::log::field("attempt", n + 1), kesto_runtime::log::field("error", message),
                        kesto_runtime::log::field("waiting_ms", delay)});
        if (inner.sleeper().sleep_for(std::chrono::milliseconds(delay)) == kesto_tasks::Wake::Stopped) break;
    }
    if (!outcome) return std::unexpected(from_http_error(outcome.error()));
    if (outcome->status >= 400 && outcome->status <= 599) {
        auto decoded = response::decode_error_response(outcome->text());
        return std::unexpected(
            error::Error{error::Error::HttpStatus{outcome->status, decoded ? decoded->error.message : std::string()}});
    }
    return outcome->text();
}

std::expected<std::string, error::Error> client_version_from_html(const detail::SkeldaInner& inner,
                                                                  const std::string& url,
                                                                  const std::optional<std::string>& user_agent)
{
    auto request = kesto_net::http::Request::get(url);
    if (user_agent) request.headers.push_back({"User-Agent", *user_agent});
    auto body = http_request(inner, request);
    if (!body) return std::unexpected(body.error());
    auto version = util::get_cg_from_regex(util::client_version_regex(), *body, 1);
    if (!version) {
        return std::unexpected(
            error::extraction(error::ExtractionError::InvalidData{"Could not find client version on html page"}));
    }
    return *version;
}

} // namespace skelda::client

namespace skelda {

std::string Skelda::get_client_version(ClientType type) const
{
    if (type == ClientType::Android || type == ClientType::Ios) return std::string(client::fixed_client_version(type));
    auto& inner = *inner_;
    auto& slot = inner.version_slot(type);
    const auto name = client_type_name(type);
    std::unique_lock lock(slot.mutex);
    auto now = inner.now_sec();
    if (client::fresh(slot.entry, now)) return slot.entry.data->version;
    if (!client::discovery_allowed(slot.entry, now)) {
        inner.log.warn("falling back to hardcoded client version", {kesto_runtime::log::field("client", name)});
        return std::string(client::fixed_client_version(type));
    }
    inner.log.debug("getting client version", {kesto_runtime::log::field("client", name)});

    auto source = client::source_of(inner.settings, type);
    std::expected<std::string, error::Error> version = std::unexpected(error::Error{error::Error::Other{"no source"}});
    if (!source.sw_url.empty()) version = client::version_from_sw(inner, source);
    if (!version) version = client::client_version_from_html(inner, source.page_url, source.page_user_agent);

    auto settled_at = inner.now_sec();
    if (version) {
        slot.entry = CacheEntry<ClientData>{{}, ClientData{*version}, settled_at, {}};
        lock.unlock();
        store_cache();
        return *version;
    }
    slot.entry.retry_at = settled_at + std::chrono::hours(1);
    slot.entry.failed_version = std::string(detail::package_version);
    lock.unlock();
    store_cache();
    inner.log.warn(
        "falling back to hardcoded client version",
        {kesto_runtime::log::field("client", name), kesto_runtime::log::field("error", version.error().text())});
    return std::string(client::fixed_client_version(type));
}

} // namespace skelda
