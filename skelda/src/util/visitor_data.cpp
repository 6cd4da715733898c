#include "util/visitor_data.hpp"

#include "client/http_errors.hpp"
#include "util/regex.hpp"

#include <kesto_net/http/status.hpp>
#include <kesto_runtime/log.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <random>
#include <shared_mutex>

namespace skelda::util {

namespace {

constexpr std::string_view cookie_prefix = "__Secure-YEC=";

bool printable(std::string_view value)
{
    return std::all_of(value.begin(), value.end(), [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
}

std::optional<std::string> identity_from_cookies(const kesto_net::http::Response& response)
{
    for (std::string_view value : response.header_values("Set-Cookie")) {
        if (!printable(value) || !value.starts_with(cookie_prefix)) continue;
        auto rest = value.substr(cookie_prefix.size());
        auto identity = rest.substr(0, rest.find(';'));
        if (!identity.empty()) return std::string(identity);
    }
    return std::nullopt;
}

// The front page names the visitor data in its head; a page that has not named it by here
// never will.
constexpr std::size_t front_page_bound = 4 * 1024 * 1024;
// Each look goes back this far over what was already searched, so a match split between two
// reads is found; it is longer than any match of the pattern.
constexpr std::size_t scan_overlap = 2048;

// Stops the front-page read as soon as the answer is known: the cookie, a failed status, or the
// visitor data in the body read so far.
std::function<bool(const kesto_net::http::Response&)> visitor_data_found()
{
    auto scanned = std::make_shared<std::size_t>(0);
    return [scanned](const kesto_net::http::Response& so_far) {
        if (identity_from_cookies(so_far) || !so_far.is_success()) return true;
        std::string_view body(reinterpret_cast<const char*>(so_far.body.data()), so_far.body.size());
        std::size_t from = *scanned > scan_overlap ? *scanned - scan_overlap : 0;
        *scanned = body.size();
        return get_cg_from_regex(visitor_data_regex(), body.substr(from), 1).has_value();
    };
}

} // namespace

struct VisitorDataCache::State {
    kesto_net::http::Client http;
    std::string music_origin;
    std::size_t capacity;
    std::uint32_t refill_after;
    Spawn spawn;
    std::atomic<std::uint32_t> uses{0};
    std::mutex fetch_mutex;
    std::optional<std::chrono::steady_clock::time_point> last_fetch;
    mutable std::shared_mutex pool_mutex;
    std::vector<std::string> pool;
    kesto_runtime::log::Logger log{"skelda::visitor_data"};

    State(kesto_net::http::Client http_client, std::string origin, std::size_t cap, std::uint32_t after, Spawn run)
        : http(std::move(http_client)), music_origin(std::move(origin)), capacity(cap), refill_after(after),
          spawn(std::move(run))
    {
    }

    // Whether a fetch may start now; the start is then recorded.
    bool claim_fetch()
    {
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(fetch_mutex);
        if (last_fetch && now - *last_fetch < fetch_spacing) return false;
        last_fetch = now;
        return true;
    }
};

VisitorDataCache::VisitorDataCache(kesto_net::http::Client http, std::string music_origin, std::size_t capacity,
                                   std::uint32_t refill_after, Spawn spawn)
    : state_(
          std::make_shared<State>(std::move(http), std::move(music_origin), capacity, refill_after, std::move(spawn)))
{
}

std::expected<std::string, error::Error> VisitorDataCache::get() const
{
    if (state_->uses.fetch_add(1) >= state_->refill_after && state_->claim_fetch()) {
        state_->uses.store(0);
        // The task holds its own handle, so the pool outlives a client dropped meanwhile.
        VisitorDataCache self = *this;
        state_->spawn([self] { (void)self.fetch_visitor_data(); });
    }
    {
        std::shared_lock lock(state_->pool_mutex);
        if (!state_->pool.empty()) {
            thread_local std::mt19937_64 random{std::random_device{}()};
            std::uniform_int_distribution<std::size_t> pick(0, state_->pool.size() - 1);
            std::string chosen = state_->pool[pick(random)];
            state_->log.debug("visitor data picked from cache", {kesto_runtime::log::field("visitor_data", chosen)});
            return chosen;
        }
    }
    if (!state_->claim_fetch())
        return std::unexpected(
            error::Error{error::Error::Other{"visitor data was asked for less than ten minutes ago; none is held"}});
    return fetch_visitor_data();
}

std::expected<std::string, error::Error> VisitorDataCache::fetch_visitor_data() const
{
    state_->log.debug("getting YT visitor data");
    auto request = kesto_net::http::Request::get(state_->music_origin);
    request.headers = {
        {"Origin", state_->music_origin}, {"Referer", state_->music_origin}, {"Cookie", "SOCS=CAISAiAD"}};
    request.read_at_most = front_page_bound;
    request.stop_when = visitor_data_found();
    auto response = state_->http.send(request);
    if (!response) return std::unexpected(client::from_http_error(response.error()));

    auto identity = identity_from_cookies(*response);
    if (!identity) {
        if (!response->is_success()) {
            return std::unexpected(error::extraction(error::ExtractionError::InvalidData{fmt::format(
                "Could not get visitor data, status: {}", kesto_net::http::status_text(response->status))}));
        }
        identity = get_cg_from_regex(visitor_data_regex(), response->text(), 1);
        if (!identity) {
            return std::unexpected(
                error::extraction(error::ExtractionError::InvalidData{"Could not find visitor data on html page"}));
        }
    }
    new_visitor_data(*identity);
    return *identity;
}

void VisitorDataCache::new_visitor_data(std::string visitor_data) const
{
    state_->uses.store(0);
    std::unique_lock lock(state_->pool_mutex);
    auto& pool = state_->pool;
    if (pool.size() >= state_->capacity) {
        auto excess = static_cast<std::ptrdiff_t>(pool.size() - state_->capacity);
        for (auto it = pool.begin(); it != pool.begin() + excess; ++it) {
            state_->log.debug("visitor data removed from cache", {kesto_runtime::log::field("visitor_data", *it)});
        }
        pool.erase(pool.begin(), pool.begin() + excess);
    }
    pool.push_back(std::move(visitor_data));
    state_->log.debug("visitor data added to cache", {kesto_runtime::log::field("visitor_data", pool.back()),
                                                      kesto_runtime::log::field("ids", pool.size())});
}

void VisitorDataCache::remove_visitor_data(const std::string& visitor_data) const
{
    std::unique_lock lock(state_->pool_mutex);
    auto& pool = state_->pool;
    pool.erase(std::remove(pool.begin(), pool.end(), visitor_data), pool.end());
}

std::vector<std::string> VisitorDataCache::pool() const
{
    std::shared_lock lock(state_->pool_mutex);
    return state_->pool;
}

} // namespace skelda::util
