#pragma once

#include "kesto_ui/paint/image.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kesto_net::http {
class Client;
}

namespace kesto_ui::image_store {

// `image` scaled down (averaging samples of the block each new pixel covers) to at most
// `max_pixels`, keeping its shape; smaller images come back as they are.
Image scaled_within(Image image, std::uint64_t max_pixels);

// What one fetch gave: the bytes behind the URL, or none, and whether anything answered at all.
struct Fetched {
    // A fetch that tells bytes from nothing alone: nothing counts as an answer.
    Fetched(std::optional<std::string> body) : bytes(std::move(body)) {}
    Fetched(std::optional<std::string> body, bool answered) : bytes(std::move(body)), answered(answered) {}

    std::optional<std::string> bytes;
    // False when no reply came (offline, refused, timed out), unlike an error status or bytes that
    // are no picture.
    bool answered = true;
};

// Fetches the bytes behind a URL. Called from the store's worker threads.
using Fetcher = std::function<Fetched(const std::string& url)>;
// The store's time, a steady clock unless a test moves it by hand.
using Now = std::function<std::chrono::steady_clock::time_point()>;
// Gets the UI loop to run a frame, from the store's worker threads; the window hands its own in.
using Waker = std::function<void()>;

struct Limits {
    // The service's pictures (thumbnails, avatars) are a few hundred kilobytes at most.
    std::size_t max_body_bytes = std::size_t{4} << 20;
    std::uint64_t max_pixels = 4096ull * 4096ull;
    // Larger pictures are scaled down at once, keeping their shape: nothing is drawn larger.
    std::uint64_t max_kept_pixels = 1280ull * 720ull;
    // Every decoded picture of the store still alive counts, in the cache or held by a widget; a
    // picture that would go past it (after the cache let go of what it could) is refused.
    std::size_t cache_bytes = std::size_t{192} << 20;
    unsigned threads = 2;
    // Loads waiting their turn; past it a picture is not queued, and is asked for again later.
    std::size_t max_queued = 64;
    // A picture that failed is loaded again when asked for after a pause, which doubles with each
    // failure in a row up to the longest. One whose origin did not answer at all is due at once
    // when a fetch gets a reply.
    std::chrono::milliseconds first_retry_pause{10'000};
    std::chrono::milliseconds longest_retry_pause{10 * 60'000};
    // Failures remembered; past it the one due soonest is forgotten.
    std::size_t max_failures = 1024;
};

namespace detail {
struct StoreState;
}

// Remote pictures by URL: fetched and decoded on two worker threads, kept in a cache bounded by
// decoded bytes (least recently used first out). Only http(s) URLs (and protocol-relative ones)
// are fetched. A URL that failed is tried again when asked for after its pause (see `Limits`); the
// end of the pause of one asked for meanwhile wakes the UI loop (`wake`), as every arrival does. The queue
// of loads is bounded, and a load nobody asked for again before `drop_unasked` leaves it. Copies
// share one store.
class ImageStore {
public:
    static ImageStore create(Fetcher fetcher, Limits limits = {}, Now now = {}, Waker wake = {});

    // The decoded image, or none while it loads or after it failed; the first call starts the load
    // (when the queue has room, and for a failed picture when its pause is over), later ones keep
    // it queued.
    SharedImage get(std::string_view url) const;
    // The decoded image when the cache holds it; never starts a load.
    SharedImage cached(std::string_view url) const;
    // Drops the queued loads not asked for since the last call: pictures that scrolled away
    // before their turn. Loads under way finish.
    void drop_unasked() const;
    // Loads queued or running.
    std::size_t pending() const;
    // Waits until nothing is pending or the time is up; answers whether the store is idle.
    bool wait_idle(std::chrono::milliseconds timeout) const;
    // Decoded bytes held in the cache.
    std::size_t cached_bytes() const;
    // Decoded bytes of every picture of this store still alive, wherever it is held.
    std::size_t held_bytes() const;
    // The URL is not fetchable, or its last load failed.
    bool failed(std::string_view url) const;

private:
    explicit ImageStore(std::shared_ptr<detail::StoreState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::StoreState> state_;
};

// GETs the URL with `client` (which speaks only http and https, also across redirects); a
// status other than success, a transport error or a body over the cap gives nothing. No
// connection, no reply or a time-out count as no answer.
Fetcher http_fetcher(kesto_net::http::Client client, std::size_t max_body_bytes = Limits{}.max_body_bytes);

// Accepted URLs: http://, https:// (any letter case) and protocol-relative //.
bool fetchable_url(std::string_view url);

} // namespace kesto_ui::image_store
