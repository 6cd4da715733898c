/*
 * Serves decoded pictures by URL without making the caller wait for a fetch: a lookup answers from
 * a least-recently-used cache, or queues the URL and returns null. Worker threads take queued
 * URLs, fetch and decode them, record the picture or the failure, then wake the loop so that it
 * can ask again. The queue, the sets of loading and failed URLs, the cache and its byte count
 * share one mutex, which a worker does not hold while it fetches and decodes. A URL that failed
 * stays failed for the life of the store.
 */
#include "kesto_ui/image_store.hpp"

#include "kesto_ui/image_decode.hpp"
#include "kesto_ui/wake.hpp"

#include "kesto_net/http/client.hpp"
#include "kesto_runtime/log.hpp"

#include <condition_variable>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace kesto_ui::image_store {

bool fetchable_url(std::string_view url)
{
    auto has_prefix = [&](std::string_view prefix) {
        if (url.size() <= prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            char c = url[i];
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    return has_prefix("https://") || has_prefix("http://") || has_prefix("//");
}

namespace {

const kesto_runtime::log::Logger& logger()
{
    static const kesto_runtime::log::Logger instance("kesto_ui::image_store");
    return instance;
}

} // namespace

Fetcher http_fetcher(kesto_net::http::Client client, std::size_t max_body_bytes)
{
    return [client = std::move(client), max_body_bytes](const std::string& url) -> std::optional<std::string> {
        std::string target = url.starts_with("//") ? "https:" + url : url;
        auto request = kesto_net::http::Request::get(std::move(target));
        request.max_body_bytes = max_body_bytes;
        auto response = client.send(request);
        if (!response || !response->is_success()) return std::nullopt;
        return std::string(response->body.begin(), response->body.end());
    };
}

namespace detail {

struct StoreState {
    // Called by the workers without the mutex, possibly by several at once, so it must bear
    // concurrent calls.
    Fetcher fetcher;
    Limits limits;

    mutable std::mutex mutex;
    std::condition_variable work;
    mutable std::condition_variable idle;
    std::deque<std::string> queue;
    std::set<std::string, std::less<>> loading; // queued or running
    std::set<std::string, std::less<>> failures;
    // Most recently used first.
    std::list<std::pair<std::string, SharedImage>> lru;
    // Iterators into `lru`. Splicing an entry to the front keeps them valid, so a cache hit needs
    // no update here, but an entry must leave both containers together.
    std::map<std::string, std::list<std::pair<std::string, SharedImage>>::iterator, std::less<>> index;
    std::size_t bytes = 0;
    bool stopping = false;
    std::vector<std::jthread> workers;

    // `stopping` is set under the mutex so that a worker about to sleep cannot miss the
    // notification. The join has to come before the other members go, since the workers use them
    // through a plain pointer.
    ~StoreState()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        work.notify_all();
        workers.clear(); // joins; a fetch in flight ends with its own time-out
    }

    // Call with the mutex held and a URL that is not cached yet; `loading` sees to that. The
    // newest picture stays even when it alone is over the budget. With a budget of 100 bytes, 60
    // cached and 50 new make 110, so the 60 are dropped.
    void insert(std::string url, SharedImage image)
    {
        std::size_t size = image->argb.size() * sizeof(std::uint32_t);
        lru.emplace_front(url, std::move(image));
        index[std::move(url)] = lru.begin();
        bytes += size;
        while (bytes > limits.cache_bytes && lru.size() > 1) {
            auto& [old_url, old_image] = lru.back();
            bytes -= old_image->argb.size() * sizeof(std::uint32_t);
            index.erase(old_url);
            lru.pop_back();
        }
    }

    SharedImage load(const std::string& url) const
    {
        std::optional<std::string> body;
        try {
            body = fetcher(url);
        } catch (const std::exception& error) {
            logger().warn("image fetch failed", {kesto_runtime::log::field("error", error.what())});
        }
        // The size is tested again here because a fetcher other than http_fetcher may not keep to
        // the limit.
        if (!body || body->size() > limits.max_body_bytes) return nullptr;
        auto decoded = image_decode::decode(*body, limits.max_pixels);
        if (!decoded) return nullptr;
        return std::make_shared<const Image>(std::move(*decoded));
    }

    void run(std::stop_token)
    {
        std::unique_lock lock(mutex);
        while (true) {
            work.wait(lock, [&] { return stopping || !queue.empty(); });
            // Stopping comes before queued work, so shutdown does not wait for URLs that no worker
            // has taken.
            if (stopping) return;
            std::string url = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            SharedImage image = load(url);
            lock.lock();
            if (image) insert(url, std::move(image));
            else failures.insert(url);
            // Erased in the same locked stretch that records the outcome, so `get` finds the URL
            // in one of the sets or the cache and cannot queue it twice.
            loading.erase(url);
            // Under the lock, so a loop that wakes finds the image and a waiter sees the wake.
            wake::wake_loop();
            if (loading.empty()) idle.notify_all();
        }
    }
};

} // namespace detail

ImageStore ImageStore::create(Fetcher fetcher, Limits limits)
{
    auto state = std::make_shared<detail::StoreState>();
    state->fetcher = std::move(fetcher);
    state->limits = limits;
    // With no worker the queue would never drain, so a limit of 0 still gives one.
    unsigned threads = std::max(1u, limits.threads);
    // The workers hold a plain pointer: the state joins them before it goes away.
    for (unsigned i = 0; i < threads; ++i) {
        state->workers.emplace_back([raw = state.get()](std::stop_token stop) { raw->run(stop); });
    }
    return ImageStore(std::move(state));
}

SharedImage ImageStore::get(std::string_view url) const
{
    auto& s = *state_;
    std::lock_guard lock(s.mutex);
    if (auto it = s.index.find(url); it != s.index.end()) {
        s.lru.splice(s.lru.begin(), s.lru, it->second);
        return it->second->second;
    }
    if (s.loading.contains(url) || s.failures.contains(url)) return nullptr;
    if (!fetchable_url(url)) {
        s.failures.emplace(url);
        return nullptr;
    }
    s.loading.emplace(url);
    s.queue.emplace_back(url);
    s.work.notify_one();
    return nullptr;
}

std::size_t ImageStore::pending() const
{
    std::lock_guard lock(state_->mutex);
    return state_->loading.size();
}

// True once nothing is queued or running, whether the loads succeeded or failed; false when the
// time runs out first.
bool ImageStore::wait_idle(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(state_->mutex);
    return state_->idle.wait_for(lock, timeout, [&] { return state_->loading.empty(); });
}

std::size_t ImageStore::cached_bytes() const
{
    std::lock_guard lock(state_->mutex);
    return state_->bytes;
}

// Failures are recorded by `get` and the workers, so a URL nobody asked for is not failed, even
// one that cannot be fetched.
bool ImageStore::failed(std::string_view url) const
{
    std::lock_guard lock(state_->mutex);
    return state_->failures.contains(url);
}

} // namespace kesto_ui::image_store
