// The picture store: its queue of loads, worker threads, decoded cache and failed pictures.
#include "kesto_ui/images/image_store.hpp"

#include "images/failed_pictures.hpp"
#include "kesto_ui/images/image_decode.hpp"

#include "kesto_net/http/client.hpp"
#include "kesto_runtime/log.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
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

// Whether the origin was reached and replied: an error status or an over-long body is a reply.
bool answered(const kesto_net::http::HttpError& error)
{
    using Kind = kesto_net::http::HttpError::Kind;
    switch (error.kind) {
    case Kind::Connect:
    case Kind::Timeout:
    case Kind::ClosedBeforeReply:
    case Kind::Tls:
    case Kind::Transport: return false;
    default: return true;
    }
}

} // namespace

Fetcher http_fetcher(kesto_net::http::Client client, std::size_t max_body_bytes)
{
    return [client = std::move(client), max_body_bytes](const std::string& url) -> Fetched {
        std::string target = url.starts_with("//") ? "https:" + url : url;
        auto request = kesto_net::http::Request::get(std::move(target));
        request.max_body_bytes = max_body_bytes;
        auto response = client.send(request);
        if (!response) return {std::nullopt, answered(response.error())};
        if (!response->is_success()) return {std::nullopt, true};
        return {std::string(response->body.begin(), response->body.end()), true};
    };
}

Image scaled_within(Image image, std::uint64_t max_pixels)
{
    const std::uint64_t pixels = std::uint64_t(image.width) * image.height;
    if (pixels <= max_pixels || pixels == 0) return image;
    const double factor = std::sqrt(double(max_pixels) / double(pixels));
    auto width = std::max<std::uint32_t>(1, std::uint32_t(double(image.width) * factor));
    auto height = std::max<std::uint32_t>(1, std::uint32_t(double(image.height) * factor));
    // A side that rounds up to one pixel leaves the other longer than the factor made it: a picture
    // many times wider than high (or higher than wide) is cut to the bound along its long side.
    const auto room = [&](std::uint32_t other) {
        return std::uint32_t(std::max<std::uint64_t>(1, max_pixels / other));
    };
    width = std::min(width, room(height));
    height = std::min(height, room(width));
    Image out{width, height, std::vector<std::uint32_t>(std::size_t(width) * height)};
    // Each new pixel averages four samples spread over the block it covers: the cost follows the
    // kept size, not the claimed one.
    auto sample = [](std::uint32_t at, std::uint32_t of, std::uint32_t size, std::uint32_t quarter) {
        return std::uint32_t((std::uint64_t(at) * 4 + quarter) * size / (std::uint64_t(of) * 4));
    };
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::array<std::uint32_t, 2> rows{sample(y, height, image.height, 1), sample(y, height, image.height, 3)};
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::array<std::uint32_t, 2> columns{sample(x, width, image.width, 1),
                                                       sample(x, width, image.width, 3)};
            std::array<std::uint32_t, 4> sum{};
            for (std::uint32_t sy : rows)
                for (std::uint32_t sx : columns) {
                    const std::uint32_t p = image.pixel(sx, sy);
                    for (std::size_t c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xff;
                }
            std::uint32_t averaged = 0;
            for (std::size_t c = 0; c < 4; ++c) averaged |= ((sum[c] + 2) / 4) << (8 * c);
            out.argb[std::size_t(y) * width + x] = averaged;
        }
    }
    return out;
}

namespace detail {

struct StoreState {
    StoreState(Fetcher fetcher, Limits limits, Now now, Waker wake)
        : fetcher(std::move(fetcher)), limits(limits), now(std::move(now)), wake(std::move(wake)),
          failures({limits.first_retry_pause, limits.longest_retry_pause, limits.max_failures})
    {
    }

    Fetcher fetcher;
    Limits limits;
    Now now;
    Waker wake;

    mutable std::mutex mutex;
    std::condition_variable work;
    mutable std::condition_variable idle;
    std::deque<std::string> queue;
    std::set<std::string, std::less<>> loading; // queued or running
    std::set<std::string, std::less<>> asked;   // queued and asked for since the last drop
    FailedPictures failures;
    // Most recently used first.
    std::list<std::pair<std::string, SharedImage>> lru;
    std::map<std::string, std::list<std::pair<std::string, SharedImage>>::iterator, std::less<>> index;
    std::size_t bytes = 0;
    // Shared with the pictures' deleters, which may run after the store is gone.
    std::shared_ptr<std::atomic<std::size_t>> held = std::make_shared<std::atomic<std::size_t>>(0);
    bool stopping = false;
    std::vector<std::jthread> workers;

    ~StoreState()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        work.notify_all();
        workers.clear(); // joins; a fetch in flight ends with its own time-out
    }

    void drop_least_recent()
    {
        auto& [old_url, old_image] = lru.back();
        bytes -= old_image->argb.size() * sizeof(std::uint32_t);
        index.erase(old_url);
        lru.pop_back();
    }

    // False when the picture does not fit the budget even with the cache emptied.
    bool insert(std::string url, Image image)
    {
        const std::size_t size = image.argb.size() * sizeof(std::uint32_t);
        while (held->load() + size > limits.cache_bytes && !lru.empty()) drop_least_recent();
        if (held->load() + size > limits.cache_bytes) return false;
        held->fetch_add(size);
        SharedImage shared(new Image(std::move(image)), [held = held, size](const Image* gone) {
            held->fetch_sub(size);
            delete gone;
        });
        lru.emplace_front(url, std::move(shared));
        index[std::move(url)] = lru.begin();
        bytes += size;
        while (bytes > limits.cache_bytes && lru.size() > 1) drop_least_recent();
        return true;
    }

    struct Loaded {
        std::optional<Image> image;
        bool answered = true;
    };

    Loaded load(const std::string& url) const
    {
        Fetched fetched{std::nullopt};
        try {
            fetched = fetcher(url);
        } catch (const std::exception& error) {
            logger().warn("image fetch failed", {kesto_runtime::log::field("error", error.what())});
        }
        if (!fetched.bytes || fetched.bytes->size() > limits.max_body_bytes) return {std::nullopt, fetched.answered};
        auto decoded = image_decode::decode(*fetched.bytes, limits.max_pixels);
        if (!decoded) return {};
        // A few bytes of a compressed picture can claim millions of pixels.
        return {scaled_within(std::move(*decoded), limits.max_kept_pixels)};
    }

    // Sleeps until there is work, or until the pause of a failed picture asked for meanwhile ends:
    // the loop is then woken to ask for it again, if it still shows.
    void wait_for_work(std::unique_lock<std::mutex>& lock)
    {
        while (!stopping && queue.empty()) {
            std::optional<TimePoint> due = failures.next_wanted();
            if (!due) {
                work.wait(lock);
                continue;
            }
            if (failures.take_wanted_due(now())) {
                wake_loop();
                continue;
            }
            work.wait_until(lock, std::chrono::steady_clock::now() + (*due - now()));
        }
    }

    void wake_loop() const
    {
        if (wake) wake();
    }

    void run(std::stop_token)
    {
        std::unique_lock lock(mutex);
        while (true) {
            wait_for_work(lock);
            if (stopping) return;
            std::string url = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            Loaded loaded = load(url);
            lock.lock();
            const TimePoint at = now();
            if (loaded.answered) failures.answered(at);
            if (!loaded.image) {
                failures.failed(url, loaded.answered, at);
            } else if (!insert(url, std::move(*loaded.image))) {
                logger().warn("image refused: the pictures held fill the image budget");
                failures.failed(url, true, at);
            } else {
                failures.loaded(url);
            }
            loading.erase(url);
            // Under the lock, so a loop that wakes finds the image and a waiter sees the wake.
            wake_loop();
            if (loading.empty()) idle.notify_all();
        }
    }
};

} // namespace detail

ImageStore ImageStore::create(Fetcher fetcher, Limits limits, Now now, Waker wake)
{
    if (!now) now = [] { return std::chrono::steady_clock::now(); };
    auto state = std::make_shared<detail::StoreState>(std::move(fetcher), limits, std::move(now), std::move(wake));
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
    if (s.loading.contains(url)) {
        s.asked.emplace(url);
        return nullptr;
    }
    if (!fetchable_url(url)) return nullptr;
    switch (s.failures.ask(url, s.now())) {
    case FailedPictures::Asked::Due: break;
    case FailedPictures::Asked::Waiting: return nullptr;
    case FailedPictures::Asked::NowWanted:
        // The pause may end while the loop sleeps: a worker waits for it.
        s.work.notify_one();
        return nullptr;
    }
    if (s.queue.size() >= s.limits.max_queued) return nullptr;
    s.loading.emplace(url);
    s.asked.emplace(url);
    s.queue.emplace_back(url);
    s.work.notify_one();
    return nullptr;
}

SharedImage ImageStore::cached(std::string_view url) const
{
    auto& s = *state_;
    std::lock_guard lock(s.mutex);
    auto it = s.index.find(url);
    if (it == s.index.end()) return nullptr;
    s.lru.splice(s.lru.begin(), s.lru, it->second);
    return it->second->second;
}

void ImageStore::drop_unasked() const
{
    auto& s = *state_;
    std::lock_guard lock(s.mutex);
    std::erase_if(s.queue, [&](const std::string& url) {
        if (s.asked.contains(url)) return false;
        s.loading.erase(url);
        return true;
    });
    s.asked.clear();
    if (s.loading.empty()) s.idle.notify_all();
}

std::size_t ImageStore::pending() const
{
    std::lock_guard lock(state_->mutex);
    return state_->loading.size();
}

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

std::size_t ImageStore::held_bytes() const { return state_->held->load(); }

bool ImageStore::failed(std::string_view url) const
{
    if (!fetchable_url(url)) return true;
    std::lock_guard lock(state_->mutex);
    return state_->failures.contains(url);
}

} // namespace kesto_ui::image_store
