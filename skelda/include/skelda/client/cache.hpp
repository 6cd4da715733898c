#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace skelda {

using UtcSeconds = std::chrono::sys_seconds;

// A cached value with the times that decide when to look it up again.
template <class T>
struct CacheEntry {
    std::optional<std::string> failed_version;
    std::optional<T> data;
    std::optional<UtcSeconds> last_update;
    std::optional<UtcSeconds> retry_at;

    friend bool operator==(const CacheEntry&, const CacheEntry&) = default;
};

struct ClientData {
    std::string version;

    friend bool operator==(const ClientData&, const ClientData&) = default;
};

// Player-script data; kept and stored as held, never filled by this package's queries.
struct DeobfRecord {
    std::string js_url;
    std::string sig_fn;
    std::string nsig_fn;
    std::string sts;

    friend bool operator==(const DeobfRecord&, const DeobfRecord&) = default;
};

// The TV profile's login token.
struct OauthToken {
    std::string access_token;
    std::string refresh_token;
    UtcSeconds expires_at{};

    friend bool operator==(const OauthToken&, const OauthToken&) = default;
};

// A browser login: the whole Cookie header value and the ids that go with it.
struct AuthCookie {
    std::string cookie;
    std::optional<std::string> channel_syncid;
    std::optional<std::string> user_syncid;
    std::optional<std::string> session_index;

    friend bool operator==(const AuthCookie&, const AuthCookie&) = default;
};

// Where the client's cache record goes. The record holds login secrets: whatever keeps it must
// keep it readable by the user alone.
class CacheStore {
public:
    virtual ~CacheStore() = default;
    virtual void save(const std::string& json) = 0;
};

// "2024-12-16T05:00:00Z"
std::string rfc3339(UtcSeconds time);

} // namespace skelda
