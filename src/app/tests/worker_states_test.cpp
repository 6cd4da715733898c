// What the pages say when the real fetch worker answers (or fails) behind the application:
// failures shown as failures, loading states that end, a status that follows the data shown,
// and community services that hold up nothing.
#include "innertube_service.hpp"

#include "api/tests/fake_catalogue.hpp"
#include "screens/tests/screen_frame.hpp"

#include <kesto_ui/paint/theme.hpp>
#include <kesto_ui/window/shot_frame.hpp>
#include <loopback/server.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace ambro::app {
namespace {

using namespace std::chrono_literals;
using api::fakes::FakeWorld;
using testing::Harness;
using testing::has_cards;
using testing::settle;
using testing::shows;
using testing::shows_part;
using testing::window_texts;

// The live application over the fake world's worker on its own thread; running unless `start`
// is false, when the frames start it as the window's do.
AmbroApp app_over(Harness& harness, const FakeWorld& world, bool start = true)
{
    AppSetup setup = harness.setup();
    setup.spawn_fetch = [services = world.services()](const AppSetup&) { return spawn_woken_fetch_worker(services); };
    AmbroApp app = with_live_services(build_app_state(std::move(setup)));
    if (start) app.start_services();
    return app;
}

FakeWorld failing_world()
{
    FakeWorld world;
    world.ytdlp = api::fakes::named("yt-dlp 2023.03.04");
    world.live = api::fakes::named("no_botguard (metadata only)");
    return world;
}

TEST(AppWorkerStates, AFailedSearchShowsTheReasonAndTriesAgain)
{
    Harness harness;
    FakeWorld world = failing_world();
    AmbroApp app = app_over(harness, world);
    harness.sync(app);
    testing::search_for(harness, app, "cats");
    // The failed feed's offline status may clear the loading flag before the search's own answer.
    ASSERT_TRUE(settle(app, [&] {
        return !app.model().fetch_status.search_loading && app.model().fetch_status.search_error;
    })) << "an answer from no backend is not \"No results\"";
    auto texts = window_texts(harness, app);
    EXPECT_TRUE(shows(texts, "Search delayed"));
    EXPECT_FALSE(shows(texts, "No results"));
    EXPECT_TRUE(shows(texts, "Could not reach the service.")) << "the reason is shown";
    EXPECT_FALSE(shows_part(texts, "not scripted")) << "in a user's words";
    ASSERT_NE(screens::testing::find_by_id(app, "search_retry"), nullptr);

    harness.carry_out(app, intent::SubmitSearch{});
    EXPECT_TRUE(app.model().fetch_status.search_loading);
    // The asking clears the reason; only the answer to this search sets it again (the first failure's
    // offline status may still arrive and end the loading first).
    ASSERT_TRUE(
        settle(app, [&] { return !app.model().fetch_status.search_loading && app.model().fetch_status.search_error; }));
    EXPECT_EQ(std::ranges::count(*world.calls, "yt-dlp 2023.03.04 search"), 2);
}

TEST(AppWorkerStates, AFailedFeedShowsItsFailureInsteadOfLeftovers)
{
    Harness harness;
    FakeWorld world = failing_world();
    AmbroApp app = app_over(harness, world, false);
    // Videos of earlier searches and watch pages are not the feed.
    AmbroModel leftovers = app.model();
    leftovers.fetched.videos = {testing::sample_video("left1"), testing::sample_video("left2")};
    app = std::move(app).with_model(std::move(leftovers));
    app.start_services();
    harness.sync(app);
    ASSERT_TRUE(app.model().fetch_status.trending_loading);
    ASSERT_TRUE(settle(app, [&] { return !app.model().fetch_status.trending_loading; }));
    ASSERT_TRUE(app.model().fetch_status.trending_error.has_value());

    const std::pair<ViewRoute, std::string_view> pages[] = {{route::Home{}, "Home refresh delayed"},
                                                            {route::Trending{}, "Trending unavailable"}};
    for (const auto& [page, title] : pages) {
        harness.carry_out(app, intent::Navigate{page});
        // A visit to the failed feed asks again; it fails again.
        harness.sync(app);
        // Asking again clears the reason; the answer sets it (an earlier failure's offline status may
        // end the loading before it comes).
        ASSERT_TRUE(settle(app, [&] {
            return !app.model().fetch_status.trending_loading && app.model().fetch_status.trending_error;
        }));
        auto texts = window_texts(harness, app);
        EXPECT_TRUE(shows(texts, title)) << title;
        EXPECT_TRUE(shows(texts, "Could not reach the service.")) << title;
        EXPECT_FALSE(has_cards(app)) << title;
    }
}

TEST(AppWorkerStates, APlaylistPageStopsLoadingWhateverTheAnswer)
{
    struct Case {
        std::string_view name;
        std::expected<api::PlaylistPage, api::BackendError> page;
        std::string_view title;
    };
    Playlist empty;
    empty.id = "PL1";
    empty.title = "Nothing here";
    const Case cases[] = {
        {"failed", std::unexpected(api::BackendError{"playlist gone"}), "Playlist unavailable"},
        {"empty", api::PlaylistPage{empty, {}}, "This playlist is empty"},
    };
    for (const Case& c : cases) {
        Harness harness;
        FakeWorld world = failing_world();
        world.ytdlp->page = c.page;
        world.live->page = c.page;
        AmbroApp app = app_over(harness, world);
        harness.sync(app);
        harness.carry_out(app, intent::OpenPlaylist{"PL1"});
        // Read before any frame: a frame may already apply the fake worker's answer.
        EXPECT_TRUE(app.model().fetch_status.playlist_loads.is_loading("PL1")) << c.name;
        ASSERT_TRUE(settle(app, [&] { return app.model().fetch_status.playlist_loads.loading.empty(); })) << c.name;
        auto texts = window_texts(harness, app);
        EXPECT_TRUE(shows(texts, c.title)) << c.name;
        EXPECT_FALSE(shows(texts, "Loading playlist…")) << c.name;
        if (!c.page) {
            EXPECT_TRUE(shows(texts, "Could not reach the service.")) << c.name;
        }
    }
}

TEST(AppWorkerStates, TheStatusFollowsTheDataShown)
{
    Harness harness;
    FakeWorld world = failing_world();
    // yt-dlp fails every search; the InnerTube backend answers.
    backend::live::SearchItems items;
    items.videos = {testing::sample_video("found1")};
    world.live->items = items;
    AmbroApp app = app_over(harness, world, false);
    // The first frame, drawn before the services start as the window's is: the worker has said
    // nothing yet, whereas a running worker may have failed the start-up feed by any later frame.
    kesto_ui::launch::ShotFrame first(1280, 800, kesto_ui::Theme::dark());
    harness.sync(app);
    ASSERT_TRUE(first.layout(app).has_value());
    auto texts = screens::testing::texts_of(app);
    EXPECT_TRUE(shows(texts, "Connecting…")) << "not offline before the worker has said anything";
    EXPECT_FALSE(shows(texts, "Offline"));
    app.start_services();

    testing::search_for(harness, app, "cats");
    ASSERT_TRUE(settle(app, [&] {
        return (!app.model().fetched.result_video_ids.empty() || app.model().fetch_status.search_error) &&
               !app.model().fetch_status.trending_loading;
    }));
    ASSERT_EQ(app.model().fetched.result_video_ids, std::vector<std::string>{"found1"});
    EXPECT_TRUE(app.model().fetch_status.status.live) << app.model().fetch_status.status.text;
    texts = window_texts(harness, app);
    EXPECT_FALSE(shows(texts, "Offline"));
    EXPECT_FALSE(shows(texts, "Connecting…"));
}

TEST(AppWorkerStates, ServicesThatDoNotAnswerHoldUpNoStream)
{
    loopback::Server server;
    ASSERT_TRUE(server.ok()) << server.error();
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> open = gate->get_future().share();
    for (const char* path : {"/api/skipSegments", "/api/branding", "/votes"})
        server.route(path, [open](const loopback::RecordedRequest&) {
            open.wait();
            return loopback::Reply::text(503, "");
        });
    Harness harness;
    FakeWorld world = failing_world();
    testing::point_services_at(world.endpoints, server.origin());
    api::StreamSource stream;
    stream.url = "https://media.test/clip.mp4";
    stream.quality = "720p";
    stream.has_audio = true;
    world.ytdlp->stream = stream;
    AmbroApp app = app_over(harness, world);
    harness.sync(app);
    app.playback().open_video("vid00000001");
    app.playback().sync_watch_stream();
    // Each service would hold the one worker for its 8 s time-out.
    bool arrived = settle(
        app, [&] { return app.playback().player_video() == "vid00000001"; }, 6s);
    EXPECT_TRUE(arrived) << "the stream waited for SponsorBlock, DeArrow and the dislike service";
    EXPECT_TRUE(server.wait_for_requests(1, 10s)) << "the services were still asked";
    gate->set_value();
}

TEST(AppWorkerStates, ABlankBrandingTitleNeverBlanksAVideo)
{
    for (std::string blank : {"", "   ", "\t\n"}) {
        Harness harness;
        AmbroApp app = harness.live_app();
        harness.sync(app);
        harness.send_event(api::fetch_event::Trending{{testing::sample_video("vid00000001")}});
        harness.send_event(api::fetch_event::Branding{"vid00000001", blank, std::nullopt});
        while (app.apply_worker_results()) {
        }
        ASSERT_EQ(app.model().fetched.videos.front().dearrow_title, blank);
        EXPECT_TRUE(shows(window_texts(harness, app), "Title of vid00000001")) << "card, [" << blank << "]";
        app.playback().open_video("vid00000001");
        EXPECT_TRUE(shows(window_texts(harness, app), "Title of vid00000001")) << "watch page, [" << blank << "]";
    }
}

} // namespace
} // namespace ambro::app
