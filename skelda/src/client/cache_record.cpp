#include "client/skelda_inner.hpp"

#include "json/tree.hpp"
#include "json/writer.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <exception>

namespace skelda {

namespace {

json::Tree text(std::string value) { return json::Tree{std::move(value)}; }

template <class T, class Payload>
json::Tree entry_tree(const CacheEntry<T>& entry, Payload payload)
{
    json::Tree::Object members;
    if (entry.last_update) members.push_back({"last_update", text(rfc3339(*entry.last_update))});
    if (entry.retry_at) members.push_back({"retry_at", text(rfc3339(*entry.retry_at))});
    if (entry.failed_version) members.push_back({"failed_version", text(*entry.failed_version)});
    members.push_back({"data", entry.data ? payload(*entry.data) : json::Tree{nullptr}});
    return json::Tree{std::move(members)};
}

json::Tree client_data_tree(const ClientData& data)
{
    return json::Tree{json::Tree::Object{{"version", text(data.version)}}};
}

json::Tree deobf_tree(const DeobfRecord& data)
{
    return json::Tree{json::Tree::Object{{"js_url", text(data.js_url)},
                                         {"sig_fn", text(data.sig_fn)},
                                         {"nsig_fn", text(data.nsig_fn)},
                                         {"sts", text(data.sts)}}};
}

json::Tree token_tree(const OauthToken& token)
{
    return json::Tree{json::Tree::Object{{"access_token", text(token.access_token)},
                                         {"refresh_token", text(token.refresh_token)},
                                         {"expires_at", text(rfc3339(token.expires_at))}}};
}

json::Tree cookie_tree(const AuthCookie& cookie)
{
    json::Tree::Object members{{"cookie", text(cookie.cookie)}};
    if (cookie.channel_syncid) members.push_back({"channel_syncid", text(*cookie.channel_syncid)});
    if (cookie.user_syncid) members.push_back({"user_syncid", text(*cookie.user_syncid)});
    if (cookie.session_index) members.push_back({"session_index", text(*cookie.session_index)});
    return json::Tree{std::move(members)};
}

} // namespace

std::string rfc3339(UtcSeconds time) { return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", time); }

void Skelda::store_cache() const
{
    auto& inner = *inner_;
    if (!inner.cache_store) return;
    // Held from the first copy to the save, so that a later record is never overwritten by an
    // older one.
    std::lock_guard save_lock(inner.store_mutex);
    json::Tree::Object clients;
    for (ClientType type : web_client_types) {
        CacheEntry<ClientData> entry;
        {
            std::shared_lock lock(inner.version_slot(type).mutex);
            entry = inner.version_slot(type).entry;
        }
        // An entry that only records a failed discovery is not worth keeping.
        if (!entry.data) continue;
        clients.push_back({std::string(client_type_key(type)), entry_tree(entry, client_data_tree)});
    }
    CacheEntry<DeobfRecord> deobf;
    std::optional<OauthToken> token;
    std::optional<AuthCookie> cookie;
    {
        std::shared_lock deobf_lock(inner.deobf_mutex);
        std::shared_lock token_lock(inner.token_mutex);
        std::shared_lock cookie_lock(inner.cookie_mutex);
        deobf = inner.deobf;
        token = inner.oauth_token;
        cookie = inner.auth_cookie;
    }

    json::Tree::Object record{{"clients", json::Tree{std::move(clients)}}, {"deobf", entry_tree(deobf, deobf_tree)}};
    if (token) record.push_back({"oauth_token", token_tree(*token)});
    if (cookie) record.push_back({"auth_cookie", cookie_tree(*cookie)});

    std::string written;
    try {
        written = json::write_compact(json::Tree{std::move(record)});
    } catch (const std::exception& error) {
        inner.log.error("Could not serialize cache", {kesto_runtime::log::field("error", error.what())});
        return;
    }
    inner.cache_store->save(written);
}

} // namespace skelda
