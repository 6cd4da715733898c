#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>

namespace kesto_ui::state {

// Whether a value may still be published: closed once its reader is gone. Copies share it.
class PublicationGate {
public:
    PublicationGate() : closed_(std::make_shared<std::atomic<bool>>(false)) {}

    bool authorize_publication() const { return !closed_->load(std::memory_order_acquire); }
    void close() const { closed_->store(true, std::memory_order_release); }

private:
    std::shared_ptr<std::atomic<bool>> closed_;
};

// A value shared between the application and the widgets that show or edit it. Readers copy it
// under the lock; the version tells them whether it changed since they last looked.
template <class T>
class LocalState {
public:
    explicit LocalState(T value) : value_(std::move(value)) {}

    T read() const
    {
        std::shared_lock lock(mutex_);
        return value_;
    }
    std::uint64_t version() const { return version_.load(std::memory_order_acquire); }
    const PublicationGate& publication() const { return publication_; }

    // The new version, or none when publication is closed or the counter is exhausted (the value
    // is then dropped).
    std::optional<std::uint64_t> publish(T value)
    {
        if (!publication_.authorize_publication()) return std::nullopt;
        std::unique_lock lock(mutex_);
        auto current = version_.load(std::memory_order_relaxed);
        if (current == std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
        value_ = std::move(value);
        version_.store(current + 1, std::memory_order_release);
        return current + 1;
    }

private:
    mutable std::shared_mutex mutex_;
    T value_;
    std::atomic<std::uint64_t> version_{0};
    PublicationGate publication_;
};

template <class T>
using SharedState = std::shared_ptr<LocalState<T>>;

} // namespace kesto_ui::state
