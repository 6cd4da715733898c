// An idle window sleeps: once the worker's results are in and nothing plays, the application asks
// the loop for no timed wake, and a result, a device-sync pull or a picture that comes later wakes
// the loop.
#include "app_harness.hpp"

#include <loopback/server.hpp>
#include <test_support/picture_bytes.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <optional>

namespace ambro::app {
namespace {

using testing::Harness;
namespace fetched = api::fetch_event;

// Everything the launcher asks before it sleeps: any yes keeps the window waking.
void expect_loop_may_sleep(const AmbroApp& app)
{
    EXPECT_FALSE(app.needs_idle_sync());
    EXPECT_FALSE(app.needs_animation_frame());
    EXPECT_FALSE(app.next_wake_deadline().has_value());
}

// The live application with its events relayed as the real workers' are, started, its trending
// feed in and every frame driven by a wake.
class AppSleepingWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness.woken_events = true;
        app.emplace(harness.live_app());
        harness.draw_frame(*app, surface);
        ASSERT_EQ(harness.fetch_spawns, 1) << "the first frame asks for the trending feed";
        woken_frame([&] { harness.send_event(fetched::Trending{{testing::sample_video("t1")}}); });
        ASSERT_NE(app->model().fetched.video_by_id("t1"), nullptr);
        EXPECT_FALSE(app->model().fetch_status.trending_loading);
        // New videos ask for one more read of the library (their likes), then the loop may sleep.
        if (app->needs_idle_sync()) harness.draw_frame(*app, surface);
    }

    // What the loop does when `post` has happened: it sleeps until the wake, then runs one frame.
    void woken_frame(const std::function<void()>& post)
    {
        int seen = wakes.count();
        post();
        ASSERT_TRUE(wakes.wait_beyond(seen)) << "nothing woke the sleeping loop";
        harness.draw_frame(*app, surface);
    }

    testing::WakeCounter wakes;
    Harness harness;
    std::optional<AmbroApp> app;
    testing::ShotSurface surface{1280, 800};
};

TEST_F(AppSleepingWindow, AfterAFetchTheLoopSleepsUntilTheNextResultWakesIt)
{
    expect_loop_may_sleep(*app);
    harness.draw_frame(*app, surface);
    expect_loop_may_sleep(*app);

    woken_frame([&] { harness.send_event(fetched::Status{"offline: the service stopped answering", false}); });
    EXPECT_FALSE(app->model().fetch_status.status.live);
    EXPECT_EQ(app->model().fetch_status.status.text, "offline: the service stopped answering");
    expect_loop_may_sleep(*app);
}

TEST_F(AppSleepingWindow, ADeviceSyncPullWakesTheSleepingLoop)
{
    woken_frame([&] { harness.pull({{}, {"pulled1"}, std::nullopt, {}}); });
    EXPECT_EQ(app->model().history.video_ids, std::vector<std::string>{"pulled1"});
    expect_loop_may_sleep(*app);
}

// A like kept in the library for a video the model does not hold yet shows once the video arrives,
// though that result lands after the frame's read of the library and no other wake follows.
TEST_F(AppSleepingWindow, ALikeShowsWhenItsVideoArrivesWhileTheLoopSleeps)
{
    harness.carry_out(*app, intent::ToggleLike{"later"});
    harness.draw_frame(*app, surface);
    ASSERT_FALSE(app->model().library.is_liked("later")) << "a like shows only with its video";
    expect_loop_may_sleep(*app);

    woken_frame([&] { harness.send_event(fetched::Trending{{testing::sample_video("later")}}); });
    ASSERT_NE(app->model().fetched.video_by_id("later"), nullptr);
    if (!app->model().library.is_liked("later")) {
        ASSERT_TRUE(app->needs_idle_sync()) << "the like of the new video would wait for an unrelated wake";
        harness.draw_frame(*app, surface);
    }
    EXPECT_TRUE(app->model().library.is_liked("later"));
    expect_loop_may_sleep(*app);
}

bool drew_a_picture(const testing::ShotSurface& surface)
{
    return std::ranges::any_of(surface.shot.scene().ops(), [](const kesto_ui::SceneOp& op) {
        const auto* image = std::get_if<kesto_ui::ImageOp>(&op);
        return image && image->image;
    });
}

// A thumbnail server that answers once the test lets it.
class SlowPictures {
public:
    SlowPictures()
    {
        server.route("/vi/slow.png", [opened = opened](const loopback::RecordedRequest&) {
            // Bounded, so a failed test still ends; a gate that goes away opens too.
            opened.wait_for(std::chrono::seconds(60));
            return loopback::Reply{200, "", {{"Content-Type", "image/png"}}, test_support::png_bytes(16, 9), {}};
        });
    }
    void open() { gate.set_value(); }

    loopback::Server server;

private:
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
};

// A picture slow to come keeps no timer running: the loop sleeps until its arrival wakes it, and
// the frame it wakes shows it.
TEST_F(AppSleepingWindow, WhileAPictureLoadsTheLoopSleepsAndItsArrivalShowsIt)
{
    SlowPictures pictures;
    Video video = testing::sample_video("p1");
    video.thumbnail_url = pictures.server.url("/vi/slow.png");
    woken_frame([&] { harness.send_event(fetched::Trending{{video}}); });
    if (app->needs_idle_sync()) harness.draw_frame(*app, surface);
    ASSERT_TRUE(pictures.server.wait_for_requests(1, std::chrono::seconds(60)))
        << "the card asks for its picture as it is built";
    ASSERT_TRUE(app->images().has_value());
    EXPECT_EQ(app->images()->pending(), 1u);
    EXPECT_FALSE(drew_a_picture(surface));
    expect_loop_may_sleep(*app);
    EXPECT_FALSE(app->needs_redraw()) << "nothing new to paint until the picture comes";

    woken_frame([&] {
        pictures.open();
        // The store wakes the loop before it counts the load done.
        ASSERT_TRUE(app->images()->wait_idle(std::chrono::seconds(60)));
    });
    EXPECT_FALSE(app->images()->failed(video.thumbnail_url));
    EXPECT_TRUE(drew_a_picture(surface)) << "the picture that woke the loop is painted in that frame";
    expect_loop_may_sleep(*app);
}

// Started offline, a card's thumbnail failed without an answer. Once the service answers another
// picture, the card asks for its own again at once and shows it, without a restart.
TEST_F(AppSleepingWindow, AnOfflineStartsThumbnailShowsOnceTheServiceAnswers)
{
    loopback::Server server;
    std::atomic<bool> online{false};
    const loopback::Reply picture{200, "", {{"Content-Type", "image/png"}}, test_support::png_bytes(16, 9), {}};
    server.route("/vi/first.png", [&](const loopback::RecordedRequest&) {
        if (!online.load()) return loopback::Reply{200, "", {}, "", loopback::CloseBeforeReply{}};
        return picture;
    });
    server.route("/vi/second.png", picture);
    Video first = testing::sample_video("o1");
    first.thumbnail_url = server.url("/vi/first.png");
    Video second = testing::sample_video("o2");
    second.thumbnail_url = server.url("/vi/second.png");
    ASSERT_TRUE(app->images().has_value());
    const auto& images = *app->images();

    woken_frame([&] { harness.send_event(fetched::Trending{{first}}); });
    if (app->needs_idle_sync()) harness.draw_frame(*app, surface);
    ASSERT_TRUE(server.wait_for_requests(1, std::chrono::seconds(60)));
    ASSERT_TRUE(images.wait_idle(std::chrono::seconds(60)));
    harness.draw_frame(*app, surface);
    ASSERT_TRUE(images.failed(first.thumbnail_url)) << "no answer while offline";

    online = true;
    woken_frame([&] { harness.send_event(fetched::Trending{{first, second}}); });
    if (app->needs_idle_sync()) harness.draw_frame(*app, surface);
    // The frames the arrivals wake.
    for (int frame = 0; frame < 4 && !images.cached(first.thumbnail_url); ++frame) {
        ASSERT_TRUE(images.wait_idle(std::chrono::seconds(60)));
        harness.draw_frame(*app, surface);
    }
    EXPECT_NE(images.cached(second.thumbnail_url), nullptr);
    EXPECT_NE(images.cached(first.thumbnail_url), nullptr) << "the first card's picture was not asked for again";
    EXPECT_FALSE(images.failed(first.thumbnail_url));
    EXPECT_EQ(server.count("/vi/first.png"), 2u);
    harness.draw_frame(*app, surface);
    EXPECT_TRUE(drew_a_picture(surface));
}

TEST(AppIdleWakes, EventsBeyondOneDrainAreTakenWithoutAWakeOfTheirOwn)
{
    Harness harness;
    AmbroApp app = harness.live_app();
    harness.sync(app);
    ASSERT_EQ(harness.fetch_spawns, 1);
    // One burst, one wake: the relay folds the wakes of a burst into the first.
    for (std::uint64_t i = 0; i < 40; ++i) harness.send_event(fetched::Dislikes{fmt::format("v{}", i), i});
    EXPECT_TRUE(app.take_structure_dirty());
    EXPECT_EQ(app.model().fetched.dislikes.size(), 32u);
    EXPECT_TRUE(app.needs_idle_sync()) << "eight events wait and no wake will come for them";
    EXPECT_TRUE(app.take_structure_dirty());
    EXPECT_EQ(app.model().fetched.dislikes.size(), 40u);
    EXPECT_FALSE(app.needs_idle_sync());
}

} // namespace
} // namespace ambro::app
