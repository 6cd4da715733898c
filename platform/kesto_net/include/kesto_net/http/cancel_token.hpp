#pragma once

#include <atomic>
#include <memory>
#include <stop_token>

namespace kesto_net::http {

// Shared between the thread that sends and any thread that may give up on the transfer. Copies
// share one flag; a token built from a stop token is also cancelled when that is stopped.
class CancelToken {
public:
    CancelToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
    explicit CancelToken(std::stop_token stop) : CancelToken() { stop_ = std::move(stop); }

    void cancel() const { flag_->store(true); }
    bool cancelled() const { return flag_->load() || stop_.stop_requested(); }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
    std::stop_token stop_;
};

} // namespace kesto_net::http
