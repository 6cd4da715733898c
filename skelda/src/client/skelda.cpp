#include "client/skelda_inner.hpp"

#include "client/http_errors.hpp"

#include <fmt/format.h>
#include <glib.h>

#include <chrono>

namespace skelda {

namespace detail {

SkeldaInner::SkeldaInner(SkeldaSettings settings_in, QueryOptions options, kesto_net::http::Client http_client,
                         std::shared_ptr<kesto_tasks::Runtime> runtime_in)
    : settings(std::move(settings_in)), default_options(std::move(options)), http(std::move(http_client)),
      runtime(std::move(runtime_in)),
      visitor_data(http, settings.music_origin, settings.visitor_data_capacity, settings.visitor_data_refill_after,
                   [weak = std::weak_ptr<kesto_tasks::Runtime>(runtime)](std::function<void()> task) {
                       auto alive = weak.lock();
                       return alive && alive->spawn(std::move(task));
                   })
{
}

UtcSeconds SkeldaInner::now_sec() const
{
    return std::chrono::time_point_cast<std::chrono::seconds>(runtime->clock()->wall_now());
}

std::uint32_t retry_delay(std::uint32_t n, std::uint32_t base_ms, std::uint32_t max_ms, std::uint32_t factor)
{
    std::uint64_t delay = base_ms;
    for (std::uint32_t i = 0; i < n && delay < max_ms; ++i) delay *= factor;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(delay, max_ms));
}

} // namespace detail

SkeldaBuilder::SkeldaBuilder() = default;

SkeldaBuilder& SkeldaBuilder::settings(SkeldaSettings value)
{
    settings_ = std::move(value);
    return *this;
}

SkeldaBuilder& SkeldaBuilder::reporter(std::shared_ptr<ReportSink> value)
{
    reporter_ = std::move(value);
    return *this;
}

SkeldaBuilder& SkeldaBuilder::no_reporter()
{
    reporter_.reset();
    return *this;
}

SkeldaBuilder& SkeldaBuilder::no_botguard()
{
    botguard_ = false;
    return *this;
}

SkeldaBuilder& SkeldaBuilder::runtime(std::shared_ptr<kesto_tasks::Runtime> value)
{
    runtime_ = std::move(value);
    return *this;
}

SkeldaBuilder& SkeldaBuilder::cache_store(std::shared_ptr<CacheStore> value)
{
    cache_store_ = std::move(value);
    return *this;
}

SkeldaBuilder& SkeldaBuilder::oauth_token(OauthToken value)
{
    oauth_token_ = std::move(value);
    return *this;
}

SkeldaBuilder& SkeldaBuilder::auth_cookie(AuthCookie value)
{
    auth_cookie_ = std::move(value);
    return *this;
}

SkeldaBuilder& SkeldaBuilder::default_options(QueryOptions value)
{
    options_ = std::move(value);
    return *this;
}

std::expected<Skelda, error::Error> SkeldaBuilder::build() const
{
    SkeldaSettings settings = settings_;
    if (settings.tv_page.empty()) settings.tv_page = settings.web_origin + "/tv";
    if (settings.token_url.empty()) settings.token_url = settings.web_origin + "/o/oauth2/token";

    auto http = kesto_net::http::blocking_client()
                    .connect_timeout(settings.connect_timeout)
                    .timeout(settings.timeout)
                    .max_body_bytes(settings.max_body_bytes)
                    .ca_file(settings.ca_file)
                    .build();
    if (!http) return std::unexpected(client::from_http_error(http.error()));

    auto runtime = runtime_;
    if (!runtime) runtime = std::make_shared<kesto_tasks::Runtime>(kesto_tasks::RuntimeOptions{1, "skelda", {}});

    auto inner =
        std::make_shared<detail::SkeldaInner>(std::move(settings), options_, std::move(*http), std::move(runtime));
    inner->botguard = botguard_;
    inner->cache_store = cache_store_;
    inner->reporter = reporter_;
    inner->oauth_token = oauth_token_;
    inner->auth_cookie = auth_cookie_;
    return Skelda(std::move(inner));
}

SkeldaQuery Skelda::query() const { return SkeldaQuery(*this, inner_->default_options); }

std::optional<OauthToken> Skelda::oauth_token() const
{
    std::shared_lock lock(inner_->token_mutex);
    return inner_->oauth_token;
}

std::expected<AuthCookie, error::Error> Skelda::user_auth_cookie() const
{
    std::shared_lock lock(inner_->cookie_mutex);
    if (!inner_->auth_cookie) return std::unexpected(error::auth(error::AuthFailure::NoLogin{}));
    return *inner_->auth_cookie;
}

SkeldaQuery& SkeldaQuery::visitor_data(std::string value)
{
    options_.visitor_data = std::move(value);
    return *this;
}

SkeldaQuery& SkeldaQuery::lang(InterfaceLanguage value)
{
    options_.lang = value;
    return *this;
}

SkeldaQuery& SkeldaQuery::country(ContentCountry value)
{
    options_.country = value;
    return *this;
}

SkeldaQuery& SkeldaQuery::timezone(std::string value)
{
    options_.timezone = std::move(value);
    return *this;
}

SkeldaQuery& SkeldaQuery::utc_offset_minutes(std::int16_t value)
{
    options_.utc_offset_minutes = value;
    return *this;
}

SkeldaQuery& SkeldaQuery::auth(bool value)
{
    options_.auth = value;
    return *this;
}

SkeldaQuery& SkeldaQuery::report(bool value)
{
    options_.report = value;
    return *this;
}

SkeldaQuery& SkeldaQuery::strict(bool value)
{
    options_.strict = value;
    return *this;
}

std::string SkeldaQuery::user_agent(ClientType type) const
{
    switch (type) {
    case ClientType::Desktop:
    case ClientType::DesktopMusic:
        return "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:128.0) Gecko/20100101 Firefox/128.0";
    case ClientType::Mobile:
        return "Mozilla/5.0 (Linux; Android 10; K) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.6778.135 "
               "Mobile Safari/537.36";
    case ClientType::Tv:
        return "Mozilla/5.0 (SMART-TV; Linux; Tizen 5.0) AppleWebKit/538.1 (KHTML, like Gecko) Version/5.0 "
               "NativeTVAds Safari/538.1";
    case ClientType::Android: return "com.google.android.youtube/19.44.38 (Linux; U; Android 11) gzip";
    case ClientType::Ios: return "com.google.ios.youtube/20.03.02 (iPhone16,2; U; CPU iOS 18_2_1 like Mac OS X;)";
    }
    return {};
}

std::optional<std::string> SkeldaQuery::sapisidhash_header(const std::string& cookie, ClientType type) const
{
    // The API session id is the value of SAPISID, or of its secure twin.
    auto find = [&](std::string_view name) -> std::optional<std::string_view> {
        std::string_view rest = cookie;
        while (!rest.empty()) {
            auto end = rest.find(';');
            auto pair = rest.substr(0, end);
            while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
            if (pair.starts_with(name) && pair.size() > name.size() && pair[name.size()] == '=') {
                return pair.substr(name.size() + 1);
            }
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
        return std::nullopt;
    };
    auto sapisid = find("SAPISID");
    if (!sapisid) sapisid = find("__Secure-3PAPISID");
    if (!sapisid || sapisid->empty()) return std::nullopt;

    const auto& settings = client_.inner()->settings;
    const std::string& origin = type == ClientType::DesktopMusic ? settings.music_origin : settings.web_origin;
    auto now = client_.inner()->now_sec().time_since_epoch().count();
    auto input = fmt::format("{} {} {}", now, *sapisid, origin);
    // GLib's SHA-1: the window maps GLib anyway, and libcrypto only comes with the HTTP client.
    gchar* digest =
        g_compute_checksum_for_data(G_CHECKSUM_SHA1, reinterpret_cast<const guchar*>(input.data()), input.size());
    std::string header = fmt::format("SAPISIDHASH {}_{}", now, digest);
    g_free(digest);
    return header;
}

void SkeldaQuery::remove_visitor_data(const std::string& visitor_data) const
{
    client_.inner()->visitor_data.remove_visitor_data(visitor_data);
}

} // namespace skelda
