#include "kesto_ui/images/image_store.hpp"

#include "kesto_net/http/client.hpp"
#include "loopback/server.hpp"

#include <gtest/gtest.h>
#include <png.h>
#include <turbojpeg.h>
#include <webp/encode.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

namespace kesto_ui::image_store {
namespace {

using namespace std::chrono_literals;

// Opaque red pictures in each format, made by the codecs themselves.
std::vector<std::uint8_t> rgb(int width, int height)
{
    std::vector<std::uint8_t> pixels(std::size_t(width * height * 3), 0);
    for (std::size_t i = 0; i < pixels.size(); i += 3) pixels[i] = 255;
    return pixels;
}

// Noise, which no codec shrinks: a picture file about three bytes a pixel long.
std::vector<std::uint8_t> noise(int width, int height)
{
    std::vector<std::uint8_t> pixels(std::size_t(width * height * 3));
    std::uint32_t state = 2463534242u;
    for (auto& byte : pixels) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = std::uint8_t(state);
    }
    return pixels;
}

std::string jpeg(int width, int height)
{
    auto pixels = rgb(width, height);
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(tjCompress2(handle, pixels.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_444, 95, 0), 0);
    std::string bytes(reinterpret_cast<char*>(out), size);
    tjFree(out);
    tjDestroy(handle);
    return bytes;
}

std::string png(int width, int height, std::vector<std::uint8_t> pixels)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = std::uint32_t(width);
    image.height = std::uint32_t(height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
    std::string bytes(size, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr));
    bytes.resize(size);
    return bytes;
}

std::string png(int width, int height) { return png(width, height, rgb(width, height)); }

std::string webp(int width, int height)
{
    auto pixels = rgb(width, height);
    std::uint8_t* out = nullptr;
    std::size_t size = WebPEncodeLosslessRGB(pixels.data(), width, height, width * 3, &out);
    std::string bytes(reinterpret_cast<char*>(out), size);
    WebPFree(out);
    return bytes;
}

class ImageStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.ok()) << server.error(); }

    // Stands for the loop's waker, which the window hands to the store.
    Waker counting_waker()
    {
        return [this] {
            {
                std::lock_guard lock(wake_mutex);
                wakes.fetch_add(1);
            }
            woken.notify_all();
        };
    }

    ImageStore networked(Limits limits = {})
    {
        auto client = kesto_net::http::blocking_client().timeout(5s).build();
        EXPECT_TRUE(client.has_value());
        return ImageStore::create(http_fetcher(*client, limits.max_body_bytes), limits, {}, counting_waker());
    }

    loopback::Server server;
    std::atomic<int> wakes{0};
    std::mutex wake_mutex;
    std::condition_variable woken;
};

TEST_F(ImageStoreTest, DecodesEachFormatOffTheUiThreadAndWakesTheLoop)
{
    server.route("/a.jpg", loopback::Reply::text(200, jpeg(8, 6)));
    server.route("/a.png", loopback::Reply::text(200, png(8, 6)));
    server.route("/a.webp", loopback::Reply::text(200, webp(8, 6)));
    auto store = networked();
    for (const char* path : {"/a.jpg", "/a.png", "/a.webp"}) {
        EXPECT_EQ(store.get(server.url(path)), nullptr) << path;
    }
    ASSERT_TRUE(store.wait_idle(10s));
    for (const char* path : {"/a.jpg", "/a.png", "/a.webp"}) {
        auto image = store.get(server.url(path));
        ASSERT_NE(image, nullptr) << path;
        EXPECT_EQ(image->width, 8u);
        EXPECT_EQ(image->height, 6u);
        std::uint32_t p = image->pixel(3, 3);
        EXPECT_EQ(p >> 24, 0xffu) << path;
        EXPECT_GE((p >> 16) & 0xff, 0xf0u) << path;
        EXPECT_LE(p & 0xff, 0x10u) << path;
    }
    EXPECT_EQ(wakes.load(), 3);
    EXPECT_EQ(server.count("/a.jpg"), 1u);
}

TEST_F(ImageStoreTest, BadAnswersGiveNoImageAndAreNotFetchedAgainBeforeTheirPause)
{
    std::string truncated = jpeg(64, 64);
    truncated.resize(truncated.size() / 2);
    server.route("/truncated.jpg", loopback::Reply::text(200, truncated));
    server.route("/huge-body.png", loopback::Reply::text(200, std::string(Limits{}.max_body_bytes + 1, 'x')));
    server.route("/many-pixels.png", loopback::Reply::text(200, png(40, 40)));
    server.route("/text", loopback::Reply::text(200, "not a picture"));
    Limits limits;
    limits.max_pixels = 1000;
    auto store = networked(limits);
    std::vector<std::string> urls{server.url("/missing.png"), server.url("/truncated.jpg"),
                                  server.url("/huge-body.png"), server.url("/many-pixels.png"), server.url("/text")};
    for (const auto& url : urls) EXPECT_EQ(store.get(url), nullptr);
    ASSERT_TRUE(store.wait_idle(10s));
    for (const auto& url : urls) {
        EXPECT_EQ(store.get(url), nullptr) << url;
        EXPECT_TRUE(store.failed(url)) << url;
    }
    EXPECT_EQ(server.count("/missing.png"), 1u);
    EXPECT_EQ(store.pending(), 0u);
}

TEST_F(ImageStoreTest, OnlyWebUrlsAreFetched)
{
    std::atomic<int> calls{0};
    auto store = ImageStore::create([&](const std::string&) {
        calls.fetch_add(1);
        return std::optional<std::string>(png(2, 2));
    });
    for (const char* url :
         {"file:///etc/passwd", "ftp://host/a.png", "data:image/png;base64,AAAA", "/relative.png", ""}) {
        EXPECT_EQ(store.get(url), nullptr) << url;
        EXPECT_TRUE(store.failed(url)) << url;
    }
    EXPECT_EQ(store.pending(), 0u);
    EXPECT_EQ(calls.load(), 0);
    EXPECT_TRUE(fetchable_url("HTTPS://host/a.png"));
    EXPECT_TRUE(fetchable_url("//host/a.png"));
}

TEST_F(ImageStoreTest, GetNeverWaitsForASlowFetch)
{
    std::promise<void> release;
    auto released = release.get_future().share();
    auto store = ImageStore::create([&, released](const std::string&) {
        released.wait();
        return std::optional<std::string>(png(2, 2));
    });
    EXPECT_EQ(store.get("https://slow.invalid/a.png"), nullptr);
    EXPECT_EQ(store.get("https://slow.invalid/a.png"), nullptr);
    EXPECT_EQ(store.pending(), 1u);
    EXPECT_FALSE(store.wait_idle(0ms));
    release.set_value();
    ASSERT_TRUE(store.wait_idle(10s));
    EXPECT_NE(store.get("https://slow.invalid/a.png"), nullptr);
}

TEST_F(ImageStoreTest, TheQueueIsBoundedAndLoadsNobodyAsksForAgainLeaveIt)
{
    // One worker, held on the first load, so everything after it waits its turn.
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::mutex mutex;
    std::vector<std::string> fetched;
    Limits limits;
    limits.threads = 1;
    limits.max_queued = 4;
    auto store = ImageStore::create(
        [&, released](const std::string& url) {
            {
                std::lock_guard lock(mutex);
                fetched.push_back(url);
                if (fetched.size() == 1) entered.set_value();
            }
            released.wait();
            return std::optional<std::string>(png(2, 2));
        },
        limits);
    auto url = [](int i) { return "https://img.invalid/" + std::to_string(i) + ".png"; };
    (void)store.get(url(0));
    ASSERT_EQ(entered.get_future().wait_for(60s), std::future_status::ready) << "the first load never started";
    for (int i = 1; i <= 10; ++i) (void)store.get(url(i));
    EXPECT_EQ(store.pending(), 1u + limits.max_queued) << "the running load and a full queue";

    // Every queued load was asked for since the store began: all stay.
    store.drop_unasked();
    EXPECT_EQ(store.pending(), 1u + limits.max_queued);
    // Two are asked for again; the other two scrolled away, and their room comes free.
    for (int i : {2, 3}) (void)store.get(url(i));
    store.drop_unasked();
    EXPECT_EQ(store.pending(), 3u);
    (void)store.get(url(9));
    EXPECT_EQ(store.pending(), 4u);
    release.set_value();
    ASSERT_TRUE(store.wait_idle(60s));
    std::lock_guard lock(mutex);
    EXPECT_EQ(fetched, (std::vector<std::string>{url(0), url(2), url(3), url(9)}));
    EXPECT_FALSE(store.failed(url(1))) << "a dropped load is asked for again when wanted";
}

TEST_F(ImageStoreTest, PictureBombsHeldByWidgetsStayWithinTheBudget)
{
    // Tiny files that decode to 4096x4096: held whole, thirty of them took 2 GB.
    const std::string bomb = webp(4096, 4096);
    ASSERT_LT(bomb.size(), 4096u);
    for (int i = 0; i < 30; ++i) server.route("/bomb-" + std::to_string(i) + ".webp", loopback::Reply::text(200, bomb));
    const Limits limits;
    auto store = networked(limits);
    std::vector<SharedImage> held; // as cards hold what they draw
    for (int i = 0; i < 30; ++i) store.get(server.url("/bomb-" + std::to_string(i) + ".webp"));
    // Thirty full decodes on a busy sanitized run.
    ASSERT_TRUE(store.wait_idle(100s));
    for (int i = 0; i < 30; ++i) {
        SharedImage image = store.get(server.url("/bomb-" + std::to_string(i) + ".webp"));
        if (!image) continue;
        EXPECT_LE(std::uint64_t(image->width) * image->height, limits.max_kept_pixels);
        EXPECT_EQ(image->width, image->height);
        held.push_back(std::move(image));
    }
    EXPECT_LE(store.held_bytes(), limits.cache_bytes);
    EXPECT_EQ(held.size(), 30u);
    held.clear();
    EXPECT_LE(store.held_bytes(), store.cached_bytes());
}

// The service's pictures stay within a few hundred kilobytes: a whole picture of five megabytes is
// refused unread past the cap, so each origin costs a bounded amount whatever it sends.
TEST_F(ImageStoreTest, APictureBeyondWhatTheServiceSendsIsRefused)
{
    const std::string large = png(1400, 1400, noise(1400, 1400));
    ASSERT_GT(large.size(), std::size_t{5} << 20);
    server.route("/large.png", loopback::Reply::text(200, large));
    server.route("/small.png", loopback::Reply::text(200, png(300, 300, noise(300, 300))));
    auto store = networked();
    for (const char* path : {"/large.png", "/small.png"}) store.get(server.url(path));
    ASSERT_TRUE(store.wait_idle(60s));
    EXPECT_EQ(store.get(server.url("/large.png")), nullptr);
    EXPECT_TRUE(store.failed(server.url("/large.png")));
    EXPECT_NE(store.get(server.url("/small.png")), nullptr);
}

// Time that moves only when the test moves it.
struct HandClock {
    std::shared_ptr<std::atomic<std::int64_t>> ms = std::make_shared<std::atomic<std::int64_t>>(0);
    Now now() const
    {
        return [ms = ms] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ms->load())); };
    }
    void advance(std::chrono::milliseconds by) const { ms->fetch_add(by.count()); }
};

// Started offline, every thumbnail failed without an answer. When the service answers again, the
// first picture asked for after its pause loads, and the others are asked for at once, before
// their own pauses end: the page fills in without a restart.
TEST_F(ImageStoreTest, AnOfflineStartsThumbnailsLoadWhenTheServiceAnswers)
{
    std::atomic<bool> online{false};
    const std::vector<std::string> paths{"/vi/a/hq.jpg", "/vi/b/hq.jpg", "/vi/c/hq.jpg"};
    for (const auto& path : paths) {
        server.route(path, [&](const loopback::RecordedRequest&) {
            if (!online.load()) return loopback::Reply{200, "", {}, "", loopback::CloseBeforeReply{}};
            return loopback::Reply::text(200, jpeg(8, 6));
        });
    }
    HandClock clock;
    auto client = kesto_net::http::blocking_client().timeout(5s).build();
    ASSERT_TRUE(client.has_value());
    const Limits limits;
    auto store = ImageStore::create(http_fetcher(*client), limits, clock.now());
    auto ask_all = [&] {
        for (const auto& path : paths) (void)store.get(server.url(path));
        EXPECT_TRUE(store.wait_idle(60s));
    };

    // The first card's picture is asked for first; the page's other cards a little later.
    (void)store.get(server.url(paths[0]));
    ASSERT_TRUE(store.wait_idle(60s));
    clock.advance(limits.first_retry_pause / 2);
    ask_all();
    for (const auto& path : paths) {
        EXPECT_TRUE(store.failed(server.url(path))) << path;
        EXPECT_EQ(server.count(path), 1u) << "asked again within its pause: " << path;
    }

    online = true;
    clock.advance(limits.first_retry_pause / 2);
    (void)store.get(server.url(paths[0]));
    ASSERT_TRUE(store.wait_idle(60s));
    ASSERT_NE(store.get(server.url(paths[0])), nullptr) << "the first picture asked for after its pause";
    ask_all();
    for (const auto& path : paths) {
        EXPECT_NE(store.get(server.url(path)), nullptr) << path;
        EXPECT_FALSE(store.failed(server.url(path))) << path;
        EXPECT_EQ(server.count(path), 2u) << path;
    }
}

// A picture that keeps failing while the service answers (a thumbnail that is gone) is fetched
// again after pauses that double, however often the page asks for it: three times in its first
// minute, seven in twenty. Another picture's answer does not hurry it.
TEST_F(ImageStoreTest, APictureThatKeepsFailingIsFetchedAfterGrowingPauses)
{
    server.route("/vi/gone/hq.jpg", loopback::Reply::text(404, ""));
    server.route("/vi/here/hq.jpg", loopback::Reply::text(200, jpeg(8, 6)));
    HandClock clock;
    auto client = kesto_net::http::blocking_client().timeout(5s).build();
    ASSERT_TRUE(client.has_value());
    auto store = ImageStore::create(http_fetcher(*client), Limits{}, clock.now());
    const std::string gone = server.url("/vi/gone/hq.jpg");
    std::vector<int> fetched_at;
    for (int second = 0; second <= 1200; second += 2) {
        // As every frame of a page that shows it would.
        (void)store.get(gone);
        if (second == 20) (void)store.get(server.url("/vi/here/hq.jpg"));
        ASSERT_TRUE(store.wait_idle(60s));
        if (server.count("/vi/gone/hq.jpg") > fetched_at.size()) fetched_at.push_back(second);
        clock.advance(2s);
    }
    EXPECT_EQ(fetched_at, (std::vector<int>{0, 10, 30, 70, 150, 310, 630})) << "10 s, doubling up to 10 min";
    EXPECT_TRUE(store.failed(gone));
    EXPECT_NE(store.get(server.url("/vi/here/hq.jpg")), nullptr);
}

TEST_F(ImageStoreTest, FailuresAreBoundedAndTheEndOfAWantedPauseWakesTheLoop)
{
    HandClock clock;
    Limits limits;
    limits.max_failures = 4;
    limits.first_retry_pause = 50ms;
    std::atomic<int> calls{0};
    auto store = ImageStore::create(
        [&](const std::string&) {
            calls.fetch_add(1);
            return std::optional<std::string>();
        },
        limits, clock.now(), counting_waker());
    auto url = [](int i) { return "https://img.invalid/" + std::to_string(i) + ".png"; };
    for (int i = 0; i < 10; ++i) (void)store.get(url(i));
    ASSERT_TRUE(store.wait_idle(60s));
    int remembered = 0;
    for (int i = 0; i < 10; ++i) remembered += store.failed(url(i)) ? 1 : 0;
    EXPECT_EQ(remembered, 4);

    // The loop sleeps while a picture on screen waits out its pause; its end wakes the loop, whose
    // next frame asks for the picture again.
    const int before = wakes.load();
    EXPECT_EQ(store.get(url(9)), nullptr);
    clock.advance(limits.first_retry_pause);
    {
        std::unique_lock lock(wake_mutex);
        woken.wait_for(lock, 60s, [&] { return wakes.load() != before; });
    }
    EXPECT_EQ(wakes.load(), before + 1);
    EXPECT_EQ(store.get(url(9)), nullptr);
    ASSERT_TRUE(store.wait_idle(60s));
    EXPECT_EQ(calls.load(), 11);
}

TEST(ImageScaling, LargePicturesShrinkToTheBoundKeepingShapeAndColour)
{
    Image image{400, 100, std::vector<std::uint32_t>(400 * 100, 0xff336699u)};
    Image small = scaled_within(image, 100 * 25);
    EXPECT_EQ(small.width, 100u);
    EXPECT_EQ(small.height, 25u);
    EXPECT_EQ(small.pixel(50, 12), 0xff336699u);
    Image kept = scaled_within(image, 400 * 100);
    EXPECT_EQ(kept.width, 400u);
}

// A side shrunk below one pixel stays one pixel: the other side must then give way, or a picture
// far wider than high (a 9736 x 1 WebP among them) would be kept larger than the bound.
TEST(ImageScaling, LopsidedPicturesStayWithinTheBound)
{
    struct Case {
        std::uint32_t width, height;
        std::uint64_t bound;
    };
    for (Case c : {Case{9736, 1, 96 * 54}, Case{1, 9736, 96 * 54}, Case{20000, 3, 5000}, Case{7, 7, 1}}) {
        Image image{c.width, c.height, std::vector<std::uint32_t>(std::size_t(c.width) * c.height, 0xff336699u)};
        Image small = scaled_within(image, c.bound);
        EXPECT_GE(small.width, 1u);
        EXPECT_GE(small.height, 1u);
        EXPECT_LE(std::uint64_t(small.width) * small.height, c.bound) << c.width << " x " << c.height;
        EXPECT_EQ(small.argb.size(), std::size_t(small.width) * small.height);
        EXPECT_EQ(small.pixel(0, 0), 0xff336699u);
    }
}

TEST_F(ImageStoreTest, CacheDropsTheLeastRecentlyUsedBeyondItsBytes)
{
    Limits limits;
    limits.cache_bytes = 2 * 10 * 10 * 4; // two 10x10 pictures
    auto store =
        ImageStore::create([&](const std::string&) { return std::optional<std::string>(png(10, 10)); }, limits);
    auto load = [&](const std::string& url) {
        store.get(url);
        EXPECT_TRUE(store.wait_idle(10s));
        return store.get(url);
    };
    ASSERT_NE(load("https://h/a"), nullptr);
    ASSERT_NE(load("https://h/b"), nullptr);
    ASSERT_NE(store.get("https://h/a"), nullptr); // a is now the most recent
    ASSERT_NE(load("https://h/c"), nullptr);
    EXPECT_LE(store.cached_bytes(), limits.cache_bytes);
    EXPECT_NE(store.get("https://h/a"), nullptr);
    EXPECT_EQ(store.get("https://h/b"), nullptr); // evicted, loading again
}

} // namespace
} // namespace kesto_ui::image_store
