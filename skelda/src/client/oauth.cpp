/*
 * Hands out the stored OAuth access token and renews it over HTTP when it is about to expire. Two
 * locks share the work: token_mutex guards the stored token for short reads and writes, while
 * refresh_mutex is held for a whole renewal so that only one runs at a time. Where both are
 * needed, refresh_mutex is taken first, and token_mutex is never held during the request.
 */
#include "client/oauth.hpp"

#include "client/discovery.hpp"
#include "client/http_errors.hpp"

#include "json/tree.hpp"
#include "json/writer.hpp"

#include <fmt/format.h>

#include <mutex>
#include <shared_mutex>

namespace skelda::client {

namespace {

using std::chrono::seconds;

// The bound is inclusive: at time 1000 a token expiring at 1060 still passes and one expiring at
// 1059 is renewed.
bool valid_for_a_minute(const OauthToken& token, UtcSeconds now) { return token.expires_at >= now + seconds(60); }

std::optional<OauthToken> stored_token(const detail::SkeldaInner& inner)
{
    // The copy is made while the lock is held, so the caller can use it freely while another
    // thread replaces the stored token.
    std::shared_lock lock(inner.token_mutex);
    return inner.oauth_token;
}

std::string token_request_body(const SkeldaSettings& settings, const std::string& refresh_token)
{
    json::Tree::Object members{{"client_id", json::Tree{settings.oauth_client_id}},
                               {"client_secret", json::Tree{settings.oauth_client_secret}},
                               {"refresh_token", json::Tree{refresh_token}},
                               {"grant_type", json::Tree{std::string("refresh_token")}}};
    return json::write_compact(json::Tree{std::move(members)});
}

// Runs under the refresh lock.
std::expected<std::string, error::Error> refresh_locked(const Skelda& client, const std::string& refresh_token)
{
    auto& inner = *client.inner();
    inner.log.debug("refreshing OAuth token");
    auto request = kesto_net::http::Request::post(
        inner.settings.token_url, token_request_body(inner.settings, refresh_token), "application/json");
    request.headers = {{"User-Agent", std::string(tv_user_agent)},
                       {"Origin", inner.settings.web_origin},
                       {"Referer", inner.settings.tv_page}};
    auto response = inner.http.send(request);
    if (!response) return std::unexpected(from_http_error(response.error()));

    // The status says nothing the body does not: both forms come with any status.
    auto reply = response::decode_token_reply(response->text());
    // A body that decodes as neither form is reported as an HTTP error with the decoder's text,
    // and the stored token is left as it was.
    if (!reply) return std::unexpected(error::Error{error::Error::Http{reply.error().text()}});

    if (const auto* refused = std::get_if<response::OauthErrorBody>(&reply->value)) {
        // Only this answer removes the login. After any other refusal the stored token stays, and
        // a later call can try again.
        if (refused->error == "invalid_grant") {
            // Carries the outcome past the inner block, so the cache is written after token_mutex
            // has been released and only if something changed.
            bool dropped = false;
            {
                std::unique_lock lock(inner.token_mutex);
                // Only the token that was refused goes; one stored meanwhile stays.
                if (inner.oauth_token && inner.oauth_token->refresh_token == refresh_token) {
                    inner.oauth_token.reset();
                    dropped = true;
                }
            }
            if (dropped) client.store_cache();
        }
        return std::unexpected(error::auth(error::AuthFailure::Refresh{
            fmt::format("{}: {}", refused->error, refused->error_description.value_or(""))}));
    }

    const auto& granted = std::get<response::OauthTokenResponseInner>(reply->value);
    auto token = token_from_response(granted, refresh_token, inner.now_sec());
    // Copied out before the token is moved into the shared state below.
    std::string access = token.access_token;
    {
        std::unique_lock lock(inner.token_mutex);
        inner.oauth_token = std::move(token);
    }
    client.store_cache();
    return access;
}

} // namespace

OauthToken token_from_response(const response::OauthTokenResponseInner& reply, const std::string& refresh_token,
                               UtcSeconds now)
{
    // A reply without a refresh token leaves the current one in use. The lifetime turns into a
    // point in time: at 1000 with 3600 seconds to live, the token expires at 4600.
    return OauthToken{reply.access_token, reply.refresh_token.value_or(refresh_token), now + seconds(reply.expires_in)};
}

std::expected<std::string, error::Error> access_token(const Skelda& client)
{
    auto& inner = *client.inner();
    auto token = stored_token(inner);
    if (!token) return std::unexpected(error::auth(error::AuthFailure::NoLogin{}));
    // The common path ends here without touching refresh_mutex, so callers with a fresh token do
    // not wait for a renewal in progress.
    if (valid_for_a_minute(*token, inner.now_sec())) return token->access_token;

    std::lock_guard refresh(inner.refresh_mutex);
    // Another caller may have refreshed (or lost) the token while this one waited.
    token = stored_token(inner);
    if (!token) return std::unexpected(error::auth(error::AuthFailure::NoLogin{}));
    if (valid_for_a_minute(*token, inner.now_sec())) return token->access_token;
    return refresh_locked(client, token->refresh_token);
}

} // namespace skelda::client

namespace skelda {

// Renews without looking at the stored token's expiry, and on success the new token replaces
// whatever was stored, even if that came from another refresh token. It takes the same lock as
// access_token, which refresh_locked relies on.
std::expected<std::string, error::Error> Skelda::user_auth_refresh_token(const std::string& refresh_token) const
{
    std::lock_guard refresh(inner_->refresh_mutex);
    return client::refresh_locked(*this, refresh_token);
}

} // namespace skelda
