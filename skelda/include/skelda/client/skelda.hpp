#pragma once

#include "skelda/client/cache.hpp"
#include "skelda/client/client_type.hpp"
#include "skelda/client/locale.hpp"
#include "skelda/client/report.hpp"
#include "skelda/client/search_filter.hpp"
#include "skelda/error.hpp"
#include "skelda/model/records.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kesto_tasks {
class Runtime;
}

namespace skelda {

// Everything the client reaches and how: tests aim the origins at a loopback server.
struct SkeldaSettings {
    std::string web_origin = "https://www.youtube.com";
    std::string music_origin = "https://music.youtube.com";
    std::string mobile_origin = "https://m.youtube.com";
    std::string api_origin = "https://youtubei.googleapis.com";
    std::string tv_page;   // empty: the web origin followed by "/tv"
    std::string token_url; // empty: the web origin followed by "/o/oauth2/token"
    std::string ca_file;   // empty: the system's trust store
    std::chrono::milliseconds connect_timeout{10'000};
    std::chrono::milliseconds timeout{30'000};
    // The service's largest replies stay under 6 MB: a longer one is refused unread past the cap.
    std::size_t max_body_bytes = 8 * 1024 * 1024;
    // Repeats after a retryable failure, for queries and for discovery fetches alike.
    std::uint32_t retries = 2;
    std::size_t visitor_data_capacity = 50;
    std::uint32_t visitor_data_refill_after = 20;
    // The TV app's OAuth client; nothing is built in, so a TV login needs both.
    std::string oauth_client_id;
    std::string oauth_client_secret;
};

struct QueryOptions {
    std::optional<std::string> timezone;
    std::optional<std::string> visitor_data;
    std::int16_t utc_offset_minutes = 0;
    bool report = false;
    bool strict = false;
    std::optional<bool> auth;
    InterfaceLanguage lang = language_en;
    ContentCountry country = country_us;
};

namespace detail {
struct SkeldaInner;
}

class SkeldaQuery;

// The client: shared state (HTTP client, version, visitor-data and login caches) behind a cheap
// handle. Every call blocks its caller until the answer or the error is in.
class Skelda {
public:
    SkeldaQuery query() const;

    // The client version a web profile sends now; never fails (falls back to a fixed one).
    std::string get_client_version(ClientType type) const;
    // Writes the cache record to the cache store, when there is one.
    void store_cache() const;

    std::optional<OauthToken> oauth_token() const;
    std::expected<AuthCookie, error::Error> user_auth_cookie() const;
    // Refreshes the TV login with `refresh_token`; the new access token, or why not.
    std::expected<std::string, error::Error> user_auth_refresh_token(const std::string& refresh_token) const;

    const std::shared_ptr<detail::SkeldaInner>& inner() const { return inner_; }

private:
    friend class SkeldaBuilder;
    explicit Skelda(std::shared_ptr<detail::SkeldaInner> inner) : inner_(std::move(inner)) {}

    std::shared_ptr<detail::SkeldaInner> inner_;
};

class SkeldaBuilder {
public:
    SkeldaBuilder();

    SkeldaBuilder& settings(SkeldaSettings value);
    SkeldaBuilder& reporter(std::shared_ptr<ReportSink> value);
    // No report sink: the program never installs one.
    SkeldaBuilder& no_reporter();
    // Runs without bot-guard attestation (metadata only).
    SkeldaBuilder& no_botguard();
    // Background top-ups, time and back-off sleeps come from this runtime; the client makes
    // a small one of its own when none is given.
    SkeldaBuilder& runtime(std::shared_ptr<kesto_tasks::Runtime> value);
    SkeldaBuilder& cache_store(std::shared_ptr<CacheStore> value);
    SkeldaBuilder& oauth_token(OauthToken value);
    SkeldaBuilder& auth_cookie(AuthCookie value);
    SkeldaBuilder& default_options(QueryOptions value);

    std::expected<Skelda, error::Error> build() const;

private:
    SkeldaSettings settings_;
    QueryOptions options_;
    std::shared_ptr<kesto_tasks::Runtime> runtime_;
    std::shared_ptr<CacheStore> cache_store_;
    std::shared_ptr<ReportSink> reporter_;
    std::optional<OauthToken> oauth_token_;
    std::optional<AuthCookie> auth_cookie_;
    bool botguard_ = true;
};

// One query: the client and the options it runs with.
class SkeldaQuery {
public:
    SkeldaQuery(Skelda client, QueryOptions options) : client_(std::move(client)), options_(std::move(options)) {}

    SkeldaQuery& visitor_data(std::string value);
    SkeldaQuery& lang(InterfaceLanguage value);
    SkeldaQuery& country(ContentCountry value);
    SkeldaQuery& timezone(std::string value);
    SkeldaQuery& utc_offset_minutes(std::int16_t value);
    SkeldaQuery& auth(bool value);
    SkeldaQuery& report(bool value);
    SkeldaQuery& strict(bool value);

    std::expected<model::SearchResult, error::Error> search(const std::string& query) const;
    std::expected<model::SearchResult, error::Error> search_filter(const std::string& query,
                                                                   const SearchFilter& filter) const;
    std::expected<model::VideoDetails, error::Error> video_details(const std::string& video_id) const;
    std::expected<model::paginator::Paginator<model::Comment>, error::Error>
    video_comments(const std::string& ctoken, const std::optional<std::string>& visitor_data) const;
    std::expected<model::Playlist, error::Error> playlist(const std::string& playlist_id) const;
    std::expected<model::Channel<model::paginator::Paginator<model::VideoItem>>, error::Error>
    channel_videos(const std::string& channel_id) const;
    std::expected<std::vector<model::VideoItem>, error::Error> trending() const;

    std::string user_agent(ClientType type) const;
    // "SAPISIDHASH ..." for a login cookie that carries the API session id; none otherwise.
    std::optional<std::string> sapisidhash_header(const std::string& cookie, ClientType type) const;
    // The visitor data is no longer handed out by the client's pool.
    void remove_visitor_data(const std::string& visitor_data) const;

    const Skelda& client() const { return client_; }
    const QueryOptions& options() const { return options_; }

private:
    Skelda client_;
    QueryOptions options_;
};

} // namespace skelda
