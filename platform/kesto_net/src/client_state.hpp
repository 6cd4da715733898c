#pragma once

#include "kesto_net/http/client.hpp"

#include <curl/curl.h>

#include <mutex>
#include <vector>

namespace kesto_net::http::detail {

class ShareLease;

// What every copy of a Client shares: its settings and its idle curl share handles. Each handle
// holds a connection cache, DNS answers and TLS sessions, reused across requests and threads; a
// transfer takes one for itself, because libcurl does not support a connection cache used by
// several threads at once, even under the share's locks.
struct ClientState {
    explicit ClientState(ClientSettings settings);
    ~ClientState();
    ClientState(const ClientState&) = delete;
    ClientState& operator=(const ClientState&) = delete;

    // An idle handle, or a new one when every handle is in use; none when libcurl cannot make one.
    ShareLease lease() const;
    bool has_share() const;

    ClientSettings settings;

private:
    friend class ShareLease;
    void give_back(CURLSH* share) const;

    mutable std::mutex mutex_;
    mutable std::vector<CURLSH*> idle_;
};

// One transfer's share handle, back with its client when the transfer is done.
class ShareLease {
public:
    ShareLease(const ClientState& owner, CURLSH* share) : owner_(&owner), share_(share) {}
    ~ShareLease();
    ShareLease(ShareLease&& other) noexcept;
    ShareLease(const ShareLease&) = delete;
    ShareLease& operator=(const ShareLease&) = delete;
    ShareLease& operator=(ShareLease&&) = delete;

    CURLSH* get() const { return share_; }

private:
    const ClientState* owner_;
    CURLSH* share_;
};

std::expected<Response, HttpError> perform(const ClientState& state, const Request& request);

} // namespace kesto_net::http::detail
