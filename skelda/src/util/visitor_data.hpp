#pragma once

#include "skelda/error.hpp"

#include <kesto_net/http/client.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace skelda::util {

// A small pool of visitor identities: a random one for each request, a background top-up after
// a number of uses, a fetch on the spot when the pool is empty. The front page is asked for at
// most once per `fetch_spacing`, top-ups and failed fetches included: each ask costs a page of
// megabytes, and while the service does not answer a request goes without (its reply hands out
// an identity the pool then keeps).
class VisitorDataCache {
public:
    static constexpr std::chrono::minutes fetch_spacing{10};

    using Spawn = std::function<bool(std::function<void()>)>;

    VisitorDataCache(kesto_net::http::Client http, std::string music_origin, std::size_t capacity,
                     std::uint32_t refill_after, Spawn spawn);

    std::expected<std::string, error::Error> get() const;
    std::expected<std::string, error::Error> fetch_visitor_data() const;
    void new_visitor_data(std::string visitor_data) const;
    void remove_visitor_data(const std::string& visitor_data) const;

    std::vector<std::string> pool() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace skelda::util
