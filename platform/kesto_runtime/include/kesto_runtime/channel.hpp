#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace kesto_runtime {

enum class SendError { Full, Closed };
enum class RecvError { Empty, Timeout, Closed };

// A refused non-waiting send hands the value back with the reason.
template <class T>
struct Rejected {
    SendError reason;
    T value;
};

namespace detail {

template <class T>
struct ChannelState {
    explicit ChannelState(std::size_t capacity) : capacity(capacity) {}

    bool full() const { return capacity != 0 && queue.size() >= capacity; }

    std::mutex mutex;
    std::condition_variable readable;
    std::condition_variable writable;
    std::deque<T> queue;
    const std::size_t capacity; // 0: unbounded
    std::size_t senders = 1;
    bool receiver_alive = true;
};

} // namespace detail

template <class T>
struct BoundedChannel;
template <class T>
struct UnboundedChannel;

// Both ends come only from opening a channel: an end made from a bare state would not be counted
// among the senders, and the receiver would see the channel close while it still sends.
template <class T>
class Sender {
public:
    Sender(const Sender& other) : state_(other.state_)
    {
        if (state_) {
            std::lock_guard lock(state_->mutex);
            ++state_->senders;
        }
    }
    Sender(Sender&& other) noexcept = default;
    Sender& operator=(Sender other) noexcept
    {
        std::swap(state_, other.state_);
        return *this;
    }
    ~Sender() { release(); }

    // Never waits: answers queued, or hands the value back as full or closed.
    std::expected<void, Rejected<T>> try_send(T value)
    {
        std::unique_lock lock(state_->mutex);
        // Built in place: a moved temporary trips g++'s -Wmaybe-uninitialized on variants of strings.
        if (!state_->receiver_alive)
            return std::expected<void, Rejected<T>>(std::unexpect, SendError::Closed, std::move(value));
        if (state_->full()) return std::expected<void, Rejected<T>>(std::unexpect, SendError::Full, std::move(value));
        state_->queue.push_back(std::move(value));
        lock.unlock();
        state_->readable.notify_one();
        return {};
    }

    // Waits for room; the value comes back when the receiver is gone.
    std::expected<void, T> send(T value)
    {
        std::unique_lock lock(state_->mutex);
        state_->writable.wait(lock, [&] { return !state_->receiver_alive || !state_->full(); });
        if (!state_->receiver_alive) return std::unexpected(std::move(value));
        state_->queue.push_back(std::move(value));
        lock.unlock();
        state_->readable.notify_one();
        return {};
    }

    bool is_closed() const
    {
        std::lock_guard lock(state_->mutex);
        return !state_->receiver_alive;
    }

private:
    void release()
    {
        if (!state_) return;
        bool last = false;
        {
            std::lock_guard lock(state_->mutex);
            last = --state_->senders == 0;
        }
        if (last) state_->readable.notify_all();
        state_.reset();
    }

    friend struct BoundedChannel<T>;
    friend struct UnboundedChannel<T>;
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
public:
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept
    {
        close();
        state_ = std::move(other.state_);
        return *this;
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() { close(); }

    // Waits for a value; empty once every sender is gone and the queue has drained.
    std::optional<T> recv()
    {
        std::unique_lock lock(state_->mutex);
        state_->readable.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
        return take(lock);
    }

    std::expected<T, RecvError> recv_timeout(std::chrono::steady_clock::duration timeout)
    {
        std::unique_lock lock(state_->mutex);
        bool ready =
            state_->readable.wait_for(lock, timeout, [&] { return !state_->queue.empty() || state_->senders == 0; });
        if (!ready) return std::unexpected(RecvError::Timeout);
        if (auto value = take(lock)) return std::move(*value);
        return std::unexpected(RecvError::Closed);
    }

    std::expected<T, RecvError> try_recv()
    {
        std::unique_lock lock(state_->mutex);
        if (auto value = take(lock)) return std::move(*value);
        return std::unexpected(state_->senders == 0 ? RecvError::Closed : RecvError::Empty);
    }

private:
    std::optional<T> take(std::unique_lock<std::mutex>& lock)
    {
        if (state_->queue.empty()) return std::nullopt;
        T value = std::move(state_->queue.front());
        state_->queue.pop_front();
        lock.unlock();
        state_->writable.notify_one();
        return value;
    }

    void close()
    {
        if (!state_) return;
        {
            std::lock_guard lock(state_->mutex);
            state_->receiver_alive = false;
        }
        state_->writable.notify_all();
        state_.reset();
    }

    friend struct BoundedChannel<T>;
    friend struct UnboundedChannel<T>;
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
struct ChannelEnds {
    Sender<T> sender;
    Receiver<T> receiver;
};

template <class T>
struct BoundedChannel {
    // A capacity of 0 is raised to 1: a bounded channel always holds at least one value.
    static ChannelEnds<T> open(std::size_t capacity)
    {
        auto state = std::make_shared<detail::ChannelState<T>>(capacity == 0 ? 1 : capacity);
        return {Sender<T>(state), Receiver<T>(state)};
    }
};

template <class T>
struct UnboundedChannel {
    static ChannelEnds<T> open()
    {
        auto state = std::make_shared<detail::ChannelState<T>>(0);
        return {Sender<T>(state), Receiver<T>(state)};
    }
};

} // namespace kesto_runtime
