#pragma once

#include "skelda/client/skelda.hpp"
#include "util/visitor_data.hpp"

#include <kesto_net/http/client.hpp>
#include <kesto_runtime/log.hpp>
#include <kesto_tasks/runtime.hpp>

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>

namespace skelda::detail {

// The client version of one web profile; discovery holds the lock across its fetches, so
// concurrent callers wait and then find the fresh entry.
struct VersionSlot {
    mutable std::shared_mutex mutex;
    CacheEntry<ClientData> entry;
};

struct SkeldaInner {
    SkeldaInner(SkeldaSettings settings, QueryOptions options, kesto_net::http::Client http,
                std::shared_ptr<kesto_tasks::Runtime> runtime);

    SkeldaSettings settings;
    QueryOptions default_options;
    kesto_net::http::Client http;
    std::shared_ptr<kesto_tasks::Runtime> runtime;
    util::VisitorDataCache visitor_data;
    bool botguard = true;

    std::array<VersionSlot, web_client_types.size()> versions;

    mutable std::shared_mutex deobf_mutex;
    CacheEntry<DeobfRecord> deobf;

    mutable std::shared_mutex token_mutex;
    std::optional<OauthToken> oauth_token;
    // One refresh at a time: a second caller waits, then finds the refreshed token.
    std::mutex refresh_mutex;

    mutable std::shared_mutex cookie_mutex;
    std::optional<AuthCookie> auth_cookie;

    std::shared_ptr<CacheStore> cache_store;
    std::shared_ptr<ReportSink> reporter;
    // Saves are serialised so that the last record built is the last one saved.
    std::mutex store_mutex;

    kesto_runtime::log::Logger log{"skelda"};

    UtcSeconds now_sec() const;
    kesto_tasks::Sleeper& sleeper() const { return runtime->sleeper(); }
    VersionSlot& version_slot(ClientType type) { return versions[static_cast<std::size_t>(type)]; }
};

// Whole seconds until `n`-th retry: min(max, base * factor^n), in milliseconds.
std::uint32_t retry_delay(std::uint32_t n, std::uint32_t base_ms, std::uint32_t max_ms, std::uint32_t factor);

// The package's own version: a back-off recorded by another version never blocks discovery.
inline constexpr std::string_view package_version = "0.1.0";

} // namespace skelda::detail
