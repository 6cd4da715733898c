/*
 * Drives the application with injected worker events and reads back the requests it would send, so
 * no service is contacted. Events queued with send_event reach the model once apply_worker_results
 * runs; the checks then look at the model, at the texts the page shows or at take_requests. Taking
 * the requests empties their queue, so a later take holds just what was asked since. The
 * AppNavigation tests start from the other end: they open videos and flip settings, then check
 * which requests and history entries follow.
 */
#include "app_harness.hpp"
#include "shown_texts.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>

namespace ambro::app {
namespace {

using testing::Harness;
using testing::sample_video;
namespace event = api::fetch_event;
namespace request = api::fetch_request;

// A live application after its first sync, with the trending request taken.
AmbroApp started(Harness& harness)
{
    AmbroApp app = harness.live_app();
    harness.sync(app);
    // Empties the queue of what the first sync asked, so that tests can compare later requests as
    // a whole list.
    harness.take_requests();
    return app;
}

// A call applies at most 32 waiting events and returns whether it changed something. Of the 40
// events, each with its own id, the first call takes 32 and the second the remaining 8; the third
// finds none and returns false.
TEST(AppFetch, FortyEventsTakeTwoCalls)
{
    Harness harness;
    AmbroApp app = started(harness);
    for (int i = 0; i < 40; ++i) harness.send_event(event::Dislikes{fmt::format("v{}", i), std::uint64_t(i)});
    EXPECT_TRUE(app.apply_worker_results());
    EXPECT_EQ(app.model().fetched.dislikes.size(), 32u);
    EXPECT_TRUE(app.apply_worker_results());
    EXPECT_EQ(app.model().fetched.dislikes.size(), 40u);
    EXPECT_FALSE(app.apply_worker_results());
}

TEST(AppFetch, StaleStreamIsIgnored)
{
    Harness harness;
    AmbroApp app = started(harness);
    harness.send_event(event::Trending{{sample_video("a"), sample_video("b")}});
    app.apply_worker_results();
    app.playback().open_video("a");
    app.playback().sync_watch_stream();
    auto requests = harness.take_requests();
    EXPECT_NE(std::ranges::find(requests, api::FetchRequest(request::ResolveStream{"a"})), requests.end());
    EXPECT_NE(std::ranges::find(requests, api::FetchRequest(request::OpenVideo{"a"})), requests.end());

    // Video a is open, so a stream for b changes nothing: the call returns false and the player
    // stays without a video.
    harness.send_event(event::Stream{"b", "https://media.invalid/b.mp4", "720p", true});
    EXPECT_FALSE(app.apply_worker_results());
    EXPECT_EQ(app.playback().player_video(), std::nullopt);

    harness.send_event(event::Stream{"a", "https://media.invalid/a.mp4", "720p", true});
    EXPECT_TRUE(app.apply_worker_results());
    EXPECT_EQ(app.playback().player_video(), "a");
}

TEST(AppFetch, OfflineStatusClearsLoadingFlags)
{
    Harness harness;
    AmbroApp app = started(harness);
    harness.send_event(event::Status{"offline", false});
    app.apply_worker_results();
    app.fetch().ask_for_trending();
    app.fetch().ask_for_search("q");
    // Without this guard the checks below would also pass if the two asks had never raised the
    // flags.
    ASSERT_TRUE(app.model().fetch_status.trending_loading && app.model().fetch_status.search_loading);
    harness.send_event(event::Status{"Offline — no network", false});
    app.apply_worker_results();
    EXPECT_FALSE(app.model().fetch_status.trending_loading);
    EXPECT_FALSE(app.model().fetch_status.search_loading);

    app.fetch().ask_for_trending();
    ASSERT_TRUE(app.model().fetch_status.trending_loading);
    harness.send_event(event::Status{"offline", false});
    harness.send_event(event::Status{"offline", false});
    app.apply_worker_results();
    EXPECT_FALSE(app.model().fetch_status.trending_loading) << "also when the text is already shown";
}

// A new trending list goes to the front in its own order, a video already known moves instead of
// appearing twice, and the rest keep their order behind it. Here [a, b] and the found s, followed
// by trending [c, b], give c, b, a, s.
TEST(AppFetch, TrendingKeepsTheLibrary)
{
    Harness harness;
    AmbroApp app = started(harness);
    harness.send_event(event::Trending{{sample_video("a"), sample_video("b")}});
    app.apply_worker_results();
    app.playback().open_video("a");
    // The query has to be set before its results arrive, since results for a query other than the
    // current one are dropped.
    app.navigation().set_search_query("q");
    harness.send_event(event::SearchResults{"q", {sample_video("s")}, {}, {}});
    harness.send_event(event::Trending{{sample_video("c"), sample_video("b")}});
    app.apply_worker_results();
    std::vector<std::string> ids;
    for (const auto& video : app.model().fetched.videos) ids.push_back(video.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"c", "b", "a", "s"}));
    EXPECT_EQ(app.model().fetched.result_video_ids, std::vector<std::string>{"s"});
    EXPECT_EQ(app.model().fetch_status.status, (ServiceStatus{"live (skelda)", true}));
    EXPECT_FALSE(app.model().fetch_status.trending_loading);
    EXPECT_NE(app.model().fetched.video_by_id("a"), nullptr);
}

// The results carry their channels' avatars: a search asks for no channel page (the service
// answers a burst of them with "Too many requests").
TEST(AppFetch, SearchResultsAskForNoChannelPages)
{
    Harness harness;
    AmbroApp app = started(harness);
    std::vector<Video> videos;
    // The remainder spreads ten videos over seven channels, so c0, c1 and c2 have two each. v7 is
    // on c0 as well and comes after v0 in the same answer, yet the channel must end up with the
    // avatar given to v0.
    for (int i = 0; i < 10; ++i) videos.push_back(sample_video(fmt::format("v{}", i), fmt::format("c{}", i % 7)));
    videos[0].channel_avatar_url = "https://img.example.test/c0=s88";
    app.navigation().set_search_query("q");
    harness.send_event(event::SearchResults{"q", videos, {}, {}});
    app.apply_worker_results();
    // Comparing with an empty list fails on a request of whatever kind, and also shows that
    // setting the query alone asks nothing.
    EXPECT_EQ(harness.take_requests(), std::vector<api::FetchRequest>{});
    const Channel* first = app.model().fetched.channel_by_id("c0");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->avatar_url, "https://img.example.test/c0=s88");
}

// Typed "cats", then "dogs": the slower answer for cats arrives last and is dropped, the page keeps
// the dogs and the newer search is still loading until its own answer.
TEST(AppFetch, OnlyTheCurrentQuerysResultsAreShown)
{
    Harness harness;
    AmbroApp app = started(harness);
    for (std::string query : {"cats", "dogs"}) {
        // The search text is published first because SubmitSearch carries no query of its own.
        publish_text(app.search_text(), query);
        harness.carry_out(app, intent::SubmitSearch{});
    }
    harness.send_event(event::SearchResults{"cats", {sample_video("cat1")}, {}, {}});
    app.apply_worker_results();
    EXPECT_TRUE(app.model().fetch_status.search_loading) << "the dogs are still on their way";
    EXPECT_FALSE(testing::shows(testing::shown_texts(harness, app), "Title of cat1"));

    harness.send_event(event::SearchResults{"dogs", {sample_video("dog1")}, {}, {}});
    // This late answer sits behind the one for dogs in the same batch, so it is applied last and
    // still must not replace the results.
    harness.send_event(event::SearchResults{"cats", {sample_video("cat2")}, {}, {}});
    app.apply_worker_results();
    EXPECT_FALSE(app.model().fetch_status.search_loading);
    EXPECT_EQ(app.model().fetched.results_query, "dogs");
    EXPECT_EQ(app.model().screen.route, ViewRoute(route::Search{"dogs"}));
    auto texts = testing::shown_texts(harness, app);
    EXPECT_TRUE(testing::shows(texts, "Title of dog1"));
    EXPECT_FALSE(testing::shows(texts, "Title of cat2"));
}

// A channel page that fails says so and offers "Try again", in place of an empty list of videos;
// the answer to the next ask shows the videos.
TEST(AppFetch, AFailedChannelPageSaysSoAndAsksAgain)
{
    Harness harness;
    AmbroApp app = started(harness);
    // UCfail is known to the library through this video while UCgone appears in none, so the loop
    // covers a failure for both kinds of channel.
    harness.send_event(event::Trending{{sample_video("a", "UCfail")}});
    app.apply_worker_results();
    for (std::string id : {"UCfail", "UCgone"}) {
        harness.carry_out(app, intent::OpenChannel{id});
        EXPECT_EQ(harness.take_requests(), std::vector<api::FetchRequest>{request::Channel{id}});
        harness.send_event(event::ChannelFailed{id, "The service did not answer."});
        app.apply_worker_results();
        auto texts = testing::shown_texts(harness, app);
        EXPECT_TRUE(testing::shows(texts, "The service did not answer.")) << id;
        EXPECT_TRUE(testing::shows(texts, "Try again")) << id;
        EXPECT_NE(screens::testing::find_by_id(app, "channel_retry"), nullptr) << id;
    }

    // The loop opened UCfail and then UCgone, so going back lands on UCfail.
    harness.carry_out(app, intent::GoBack{});
    harness.sync(app);
    EXPECT_EQ(harness.take_requests(), std::vector<api::FetchRequest>{request::Channel{"UCfail"}})
        << "a visit to the failed page asks again";
    harness.carry_out(app, intent::TryAgain{});
    EXPECT_TRUE(harness.take_requests().empty()) << "while that ask is unanswered, a press waits for it";
    // The failure answers the pending ask, which is what lets the next press send a request;
    // without this event the second TryAgain would stay as silent as the first.
    harness.send_event(event::ChannelFailed{"UCfail", "The service did not answer."});
    app.apply_worker_results();
    harness.carry_out(app, intent::TryAgain{});
    EXPECT_EQ(harness.take_requests(), std::vector<api::FetchRequest>{request::Channel{"UCfail"}});
    Channel channel;
    channel.id = "UCfail";
    channel.name = "Back again";
    harness.send_event(event::ChannelPage{{sample_video("b", "UCfail")}, channel, "UCfail"});
    app.apply_worker_results();
    auto texts = testing::shown_texts(harness, app);
    EXPECT_TRUE(testing::shows(texts, "Title of b"));
    EXPECT_EQ(screens::testing::find_by_id(app, "channel_retry"), nullptr);
}

// Both details are applied in one call, a with r1 as its related video and b with none. A single
// shared list would read the same for both ids, so checking the two together shows that the lists
// are stored per video.
TEST(AppFetch, EachVideoKeepsItsOwnRelatedList)
{
    Harness harness;
    AmbroApp app = started(harness);
    harness.send_event(event::VideoDetails{{sample_video("r1")}, sample_video("a")});
    harness.send_event(event::VideoDetails{{}, sample_video("b")});
    app.apply_worker_results();
    auto ids = [&](std::string_view id) {
        std::vector<std::string> out;
        for (const Video* video : app.model().fetched.related_videos(id)) out.push_back(video->id);
        return out;
    };
    EXPECT_EQ(ids("a"), std::vector<std::string>{"r1"});
    EXPECT_EQ(ids("b"), std::vector<std::string>{}) << "none listed: not the other page's, nor the rest of the library";
}

TEST(AppFetch, AGoneWorkerIsSaidAsSuchNotAsAFullQueue)
{
    Harness harness;
    // Set before the app exists, so that its first trending request already finds no worker.
    harness.worker_alive = false;
    AmbroApp app = harness.live_app();
    harness.sync(app);
    const std::string gone(api::worker_gone_text);
    EXPECT_EQ(app.model().fetch_status.trending_error, gone);
    EXPECT_FALSE(app.model().fetch_status.trending_loading);

    publish_text(app.search_text(), "cats");
    harness.carry_out(app, intent::SubmitSearch{});
    // Each refusal is reported where its request belongs: trending and search in their own error
    // fields, with the loading flag down so the page does not wait for an answer, and the channel
    // request as a notice.
    EXPECT_EQ(app.model().fetch_status.search_error, gone);
    EXPECT_FALSE(app.model().fetch_status.search_loading);

    harness.carry_out(app, intent::OpenChannel{"UC1"});
    EXPECT_EQ(app.model().screen.notices.front(), gone);
    EXPECT_EQ(harness.fetch_spawns, 1) << "the worker is never spawned twice";
}

TEST(AppFetch, FullChannelDropsAStaleSearchQuietly)
{
    Harness harness;
    AmbroApp app = started(harness);
    // The queue starts empty and nothing in this test drains it, so the loop fills it to exactly
    // its capacity and the next send cannot be queued.
    for (std::size_t i = 0; i < api::fetch_request_capacity; ++i)
        app.fetch().send(request::Enrich{"x", true, true, true});
    app.navigation().set_search_query("new");
    // The search for "old" no longer matches the current query "new", so its loss needs no error
    // and no notice. The channel request below is still wanted, so its loss must be told.
    app.fetch().send(request::Search{"old"});
    EXPECT_EQ(app.model().fetch_status.search_error, std::nullopt);
    EXPECT_TRUE(app.model().screen.notices.empty());
    app.fetch().send(request::Channel{"UC1"});
    EXPECT_EQ(app.model().screen.notices.front(), "Too many requests are pending. Please try again.");
}

TEST(AppNavigation, OfflineOpenRecordsAndAsksNoService)
{
    Harness harness;
    AmbroApp app = harness.app();
    std::string id = app.model().fetched.videos.front().id;
    app.playback().open_video(id);
    EXPECT_EQ(app.model().screen.route, ViewRoute(route::Watch{id}));
    EXPECT_EQ(app.model().history.video_ids.front(), id);
    EXPECT_TRUE(app.model().playback.playing);
    // A preview of sample data tells no community service what is watched.
    EXPECT_TRUE(harness.take_requests().empty());
    EXPECT_EQ(harness.fetch_spawns, 0);
    EXPECT_EQ(app.playback().stream_requested_for(), std::nullopt);
}

TEST(AppNavigation, EnrichAsksOnlyTheServicesSwitchedOn)
{
    struct Case {
        std::string_view name;
        std::vector<SettingFlag> off;
        // The flags after the id stand for SponsorBlock, DeArrow and dislikes, in that order. An
        // empty value means that no Enrich request may be sent at all, not one with three false
        // flags.
        std::optional<request::Enrich> expected;
    };
    // In the "DeArrow shows nothing" case DeArrow itself stays on, but with titles and thumbnails
    // both off there is nothing to ask it for, so its flag is false too.
    const Case cases[] = {
        {"all on", {}, request::Enrich{"abc", true, true, true}},
        {"SponsorBlock off", {SettingFlag::SponsorBlock}, request::Enrich{"abc", false, true, true}},
        {"DeArrow off", {SettingFlag::DeArrow}, request::Enrich{"abc", true, false, true}},
        {"DeArrow shows nothing",
         {SettingFlag::DeArrowTitles, SettingFlag::DeArrowThumbnails},
         request::Enrich{"abc", true, false, true}},
        {"dislikes off", {SettingFlag::ReturnDislike}, request::Enrich{"abc", true, true, false}},
        {"every service off",
         {SettingFlag::SponsorBlock, SettingFlag::DeArrow, SettingFlag::ReturnDislike},
         std::nullopt},
    };
    for (const Case& c : cases) {
        Harness harness;
        AmbroApp app = started(harness);
        for (SettingFlag flag : c.off) harness.carry_out(app, intent::ToggleSetting{flag});
        harness.sync(app);
        app.playback().open_video("abc");
        std::optional<request::Enrich> sent;
        for (auto& r : harness.take_requests()) {
            if (auto* enrich = std::get_if<request::Enrich>(&r)) sent = *enrich;
        }
        EXPECT_EQ(sent, c.expected) << c.name;
    }
}

// A service switched on while a video is open is asked for that video at once, and only that
// service: the page shows its segments, title or count without the video being opened again.
TEST(AppNavigation, AServiceSwitchedOnAsksForTheOpenVideo)
{
    Harness harness;
    AmbroApp app = started(harness);
    for (SettingFlag flag : {SettingFlag::SponsorBlock, SettingFlag::DeArrow, SettingFlag::ReturnDislike})
        harness.carry_out(app, intent::ToggleSetting{flag});
    harness.sync(app);
    // A toggle flips a setting rather than setting it, so this confirms that all three ended up
    // off before the test relies on it.
    ASSERT_FALSE(app.model().library.settings.sponsorblock || app.model().library.settings.dearrow ||
                 app.model().library.settings.return_dislike);
    app.playback().open_video("abc");
    // Each call empties the queue and keeps the Enrich requests, so its result covers just the
    // time since the previous call.
    auto enrichments = [&] {
        std::vector<request::Enrich> sent;
        for (auto& r : harness.take_requests())
            if (auto* enrich = std::get_if<request::Enrich>(&r)) sent.push_back(*enrich);
        return sent;
    };
    EXPECT_TRUE(enrichments().empty());

    // One flag is true per row although the services from earlier rows are on by then: at the
    // DeArrow step SponsorBlock is already on, and its flag must still be false.
    const std::pair<SettingFlag, request::Enrich> switches[] = {
        {SettingFlag::SponsorBlock, request::Enrich{"abc", true, false, false}},
        {SettingFlag::DeArrow, request::Enrich{"abc", false, true, false}},
        {SettingFlag::ReturnDislike, request::Enrich{"abc", false, false, true}},
    };
    for (const auto& [flag, expected] : switches) {
        // As the settings switch or the watch page's controls send it: through the event that pressed it.
        app.pending_invocations()->push_invocation(intent::ToggleSetting{flag});
        // The pointer's position does not matter; an event has to pass through the app for the
        // pushed toggle to be carried out.
        harness.event(app, kesto_ui::PointerMoved{{1.0, 1.0}});
        EXPECT_EQ(enrichments(), (std::vector<request::Enrich>{expected})) << int(flag);
        harness.sync(app);
        EXPECT_TRUE(enrichments().empty()) << "asked once";
    }

    // Off and on again from another device's settings: asked again; off asks nothing.
    harness.carry_out(app, intent::ToggleSetting{SettingFlag::SponsorBlock});
    harness.sync(app);
    EXPECT_TRUE(enrichments().empty());
    harness.carry_out(app, intent::ToggleSetting{SettingFlag::SponsorBlock});
    harness.sync(app);
    EXPECT_EQ(enrichments(), (std::vector<request::Enrich>{request::Enrich{"abc", true, false, false}}));

    // Away from the watch page nothing is asked.
    harness.carry_out(app, intent::Navigate{route::Home{}});
    // ReturnDislike is on at this point, so this toggle turns it off and the next one turns it on,
    // the change that asked for the count while the video was open.
    harness.carry_out(app, intent::ToggleSetting{SettingFlag::ReturnDislike});
    harness.sync(app);
    harness.carry_out(app, intent::ToggleSetting{SettingFlag::ReturnDislike});
    harness.sync(app);
    EXPECT_TRUE(enrichments().empty());
}

TEST(AppNavigation, AHistoryEntryThatCannotBeWrittenIsKeptSaidAndWrittenOnceItCan)
{
    Harness harness;
    AmbroApp app = harness.app();
    // The history folder becomes a file: saves fail.
    std::filesystem::remove_all(harness.dir.path());
    std::filesystem::create_directories(harness.dir.path().parent_path());
    {
        std::ofstream blocker(harness.dir.path());
    }
    app.playback().open_video("abc");
    // A failed save keeps the entry in memory, once, and puts the text to show in unsaved; error
    // is a separate state and stays empty.
    EXPECT_EQ(std::ranges::count(app.model().history.video_ids, "abc"), 1);
    EXPECT_FALSE(app.model().history.error);
    ASSERT_TRUE(app.model().history.unsaved);
    EXPECT_NE(app.model().history.unsaved->find("could not be saved"), std::string::npos);
    // Tried again after the interval and at quit, while the folder is still blocked.
    harness.clock += HistoryAndDevices::retry_ms;
    harness.sync(app);
    EXPECT_TRUE(app.model().history.unsaved);
    // Quitting returns the same text that the model holds, or nothing once the entry is written,
    // as the later call shows.
    EXPECT_EQ(app.save_for_quit(), app.model().history.unsaved);

    std::filesystem::remove(harness.dir.path());
    std::filesystem::create_directories(harness.dir.path());
    harness.clock += HistoryAndDevices::retry_ms;
    harness.sync(app);
    EXPECT_FALSE(app.model().history.unsaved);
    EXPECT_FALSE(app.save_for_quit());
    // Opens the stored document afresh, so the check reads what is on disk and not what the app
    // remembers. A single row shows that the repeated tries added no duplicates.
    auto rows = history_rows(open_owner_history_in(harness.dir.path(), "user:test").document, false);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].first, "abc");
}

} // namespace
} // namespace ambro::app
