/*
 * Builds HTTP clients and manages the libcurl share handles that carry connections, DNS answers
 * and TLS sessions from one transfer to the next. ClientBuilder collects settings and checks them
 * in build, which opens libcurl before creating the state that copies of a Client have in common.
 * A share is leased from an idle list guarded by a mutex, and the lease hands it back when
 * destroyed.
 */
#include "kesto_net/http/client.hpp"

#include "client_state.hpp"
#include "curl_library.hpp"

#include <fmt/format.h>

#include <unistd.h>

namespace kesto_net::http {
namespace detail {
namespace {

// Idle share handles a client keeps for later transfers: as many as run at once in this program.
constexpr std::size_t max_idle_shares = 4;

// No lock callbacks are installed, so a share must not serve two threads at once; leasing it to
// one holder at a time keeps that rule.
CURLSH* new_share()
{
    CURLSH* share = curl().share_init();
    if (!share) return nullptr;
    curl().share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl().share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl().share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    return share;
}

} // namespace

ClientState::ClientState(ClientSettings settings) : settings(std::move(settings))
{
    if (CURLSH* first = new_share()) idle_.push_back(first);
}

// Only idle shares are released here. A lease still out refers to this object and would return its
// share to it, so the state must outlive its leases.
ClientState::~ClientState()
{
    for (CURLSH* share : idle_) curl().share_cleanup(share);
}

ShareLease ClientState::lease() const
{
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            // The share returned last is taken first, as its connections are the likeliest to be
            // still open.
            CURLSH* share = idle_.back();
            idle_.pop_back();
            return ShareLease(*this, share);
        }
    }
    // With no idle share a new one is made outside the lock. It may be null, and the lease then
    // returns nothing.
    return ShareLease(*this, new_share());
}

bool ClientState::has_share() const
{
    std::lock_guard lock(mutex_);
    return !idle_.empty();
}

void ClientState::give_back(CURLSH* share) const
{
    {
        std::lock_guard lock(mutex_);
        // With five leases out at once, the first four returned are kept and the fifth is cleaned
        // up, after the lock is released so that closing connections holds up no other thread.
        if (idle_.size() < max_idle_shares) {
            idle_.push_back(share);
            return;
        }
    }
    curl().share_cleanup(share);
}

ShareLease::ShareLease(ShareLease&& other) noexcept : owner_(other.owner_), share_(other.share_)
{
    // The emptied source must not return the share too, or it would be listed twice and leased to
    // two holders.
    other.share_ = nullptr;
}

ShareLease::~ShareLease()
{
    if (share_) owner_->give_back(share_);
}

} // namespace detail

namespace {

HttpError invalid(std::string detail) { return {HttpError::Kind::InvalidSettings, std::move(detail)}; }

} // namespace

std::expected<Response, HttpError> Client::send(const Request& request) const
{
    return detail::perform(*state_, request);
}

const ClientSettings& Client::settings() const { return state_->settings; }

ClientBuilder& ClientBuilder::user_agent(std::string value)
{
    settings_.user_agent = std::move(value);
    return *this;
}

ClientBuilder& ClientBuilder::connect_timeout(std::chrono::milliseconds value)
{
    settings_.connect_timeout = value;
    return *this;
}

ClientBuilder& ClientBuilder::timeout(std::chrono::milliseconds value)
{
    settings_.timeout = value;
    return *this;
}

ClientBuilder& ClientBuilder::max_body_bytes(std::size_t value)
{
    settings_.max_body_bytes = value;
    return *this;
}

ClientBuilder& ClientBuilder::max_redirects(long value)
{
    settings_.max_redirects = value;
    return *this;
}

ClientBuilder& ClientBuilder::ca_file(std::string path)
{
    settings_.ca_file = std::move(path);
    return *this;
}

ClientBuilder& ClientBuilder::proxy(std::string url)
{
    // An empty string still sets the optional, which keeps "no proxy" apart from "ask the
    // environment".
    settings_.proxy = std::move(url);
    return *this;
}

ClientBuilder& ClientBuilder::cancel_with(CancelToken token)
{
    settings_.cancel = std::move(token);
    return *this;
}

// Settings are checked before libcurl is opened, so a bad value is reported even where the library
// is missing. The builder is left unchanged and can build again; each client then gets its own
// state and shares.
std::expected<Client, HttpError> ClientBuilder::build() const
{
    if (!valid_header_value(settings_.user_agent)) {
        return std::unexpected(HttpError{HttpError::Kind::InvalidHeader, "User-Agent holds CR, LF or NUL"});
    }
    if (settings_.connect_timeout.count() <= 0 || settings_.timeout.count() <= 0) {
        return std::unexpected(invalid("time-outs must be positive"));
    }
    if (settings_.max_redirects < 0) return std::unexpected(invalid("negative redirect limit"));
    if (!settings_.ca_file.empty() && ::access(settings_.ca_file.c_str(), R_OK) != 0) {
        return std::unexpected(invalid(fmt::format("CA file {} is not readable", settings_.ca_file)));
    }
    if (settings_.proxy && !valid_header_value(*settings_.proxy))
        return std::unexpected(invalid("proxy URL holds CR, LF or NUL"));
    // This must come before the state is made, whose constructor already calls into libcurl.
    if (auto opened = detail::open_curl(); !opened)
        return std::unexpected(HttpError{HttpError::Kind::LibraryUnavailable, opened.error()});
    auto state = std::make_shared<detail::ClientState>(settings_);
    // The constructor can't report a failure, so an empty idle list tells of it. That holds only
    // here, before any lease: later the list is also empty when all shares are in use.
    if (!state->has_share()) return std::unexpected(invalid("libcurl share handle unavailable"));
    return Client(std::move(state));
}

ClientBuilder blocking_client() { return ClientBuilder{}; }

} // namespace kesto_net::http
