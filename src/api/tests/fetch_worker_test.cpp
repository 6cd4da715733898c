/*
 * Checks which events the worker sends, and in what order, for scripted backends and loopback
 * enrichment services. run_worker feeds the requests, closes the request channel by dropping its
 * sender and collects events until the event channel closes in turn; summary turns each event into
 * one line to compare. Backend scenarios compare the lines in order, while enrichment results are
 * compared in any order when several services answer at once. The call log and build counter of
 * FakeWorld show which backends were asked. Tests that must act while the worker is busy open the
 * channels themselves.
 */
#include "api/fetch_worker.hpp"

#include "fake_catalogue.hpp"

#include <kesto_runtime/log.hpp>
#include <loopback/server.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <future>
#include <thread>

namespace ambro::api {
namespace {

using fakes::FakeWorld;
using Lines = std::vector<std::string>;

// Sets just the fields that the avatar matching and the summaries use; the rest keep their
// defaults.
Video video(std::string id, std::string channel_id = "", std::string channel_name = "", std::string avatar = "")
{
    Video out;
    out.id = std::move(id);
    out.channel_id = std::move(channel_id);
    out.channel_name = std::move(channel_name);
    out.channel_avatar_url = std::move(avatar);
    return out;
}

Feed videos(std::initializer_list<std::string> ids)
{
    feed::Videos out;
    for (const auto& id : ids) out.videos.push_back(video(id));
    return out;
}

// Joins the ids with commas and adds an avatar in parentheses only when there is one: video a with
// avatar av1 and video d without give "a(av1),d".
std::string ids(const std::vector<Video>& list)
{
    std::string out;
    for (const Video& v : list) {
        if (!out.empty()) out += ",";
        out += v.id;
        if (!v.channel_avatar_url.empty()) out += "(" + v.channel_avatar_url + ")";
    }
    return out;
}

// One line per event, enough to tell every field the scenarios vary.
std::string summary(const FetchEvent& event)
{
    // There is no catch-all overload, so a new kind of event does not compile here until it gets a
    // line of its own.
    struct Render {
        std::string operator()(const fetch_event::Segments& e) const
        {
            return fmt::format("segments {}: {}", e.video_id, e.segments.size());
        }
        std::string operator()(const fetch_event::Branding& e) const
        {
            // A missing title or thumbnail shows as "-", so it stays distinct from an empty
            // string.
            return fmt::format("branding {}: {} {}", e.video_id, e.title.value_or("-"), e.thumbnail_url.value_or("-"));
        }
        std::string operator()(const fetch_event::Dislikes& e) const
        {
            return fmt::format("dislikes {}: {}", e.video_id, e.dislikes);
        }
        std::string operator()(const fetch_event::SearchResults& e) const
        {
            // Each id is followed by a space, also the last one, which is why expected lines read
            // "[UC2 UC3 ]".
            std::string channels;
            for (const auto& c : e.channels) channels += c.id + " ";
            std::string playlists;
            for (const auto& p : e.playlists) playlists += p.id + " ";
            return fmt::format("search {}: [{}] [{}] [{}]", e.query, ids(e.videos), channels, playlists);
        }
        std::string operator()(const fetch_event::Playlist& e) const
        {
            return fmt::format("playlist {}: {}", e.playlist.id, ids(e.videos));
        }
        std::string operator()(const fetch_event::Trending& e) const { return "trending: " + ids(e.videos); }
        std::string operator()(const fetch_event::VideoDetails& e) const
        {
            return fmt::format("details {}: {}", e.video.id, ids(e.related));
        }
        std::string operator()(const fetch_event::Comments& e) const
        {
            return fmt::format("comments {}: {}", e.video_id, e.comments.size());
        }
        std::string operator()(const fetch_event::ChannelPage& e) const
        {
            // The requested id is shown only when it differs from the channel's own, as in
            // "channel UC4 for @four".
            std::string asked = e.requested_id == e.channel.id ? "" : " for " + e.requested_id;
            return fmt::format("channel {}{}: {}", e.channel.id, asked, ids(e.uploads));
        }
        std::string operator()(const fetch_event::ChannelFailed& e) const
        {
            return fmt::format("channel failed {}: {}", e.channel_id, e.reason);
        }
        std::string operator()(const fetch_event::VideoInfoFailed& e) const
        {
            return fmt::format("video failed {}: {}", e.video_id, e.reason);
        }
        std::string operator()(const fetch_event::Status& e) const
        {
            return fmt::format("status {}{}", e.text, e.live ? " (live)" : "");
        }
        std::string operator()(const fetch_event::Stream& e) const
        {
            return fmt::format("stream {}: {} {} {}", e.video_id, e.url, e.label, e.has_audio ? "audio" : "silent");
        }
        std::string operator()(const fetch_event::Note& e) const { return "note " + e.text; }
        std::string operator()(const fetch_event::SearchFailed& e) const
        {
            return fmt::format("search failed {}: {}", e.query, e.reason);
        }
        std::string operator()(const fetch_event::TrendingFailed& e) const { return "trending failed: " + e.reason; }
        std::string operator()(const fetch_event::PlaylistFailed& e) const
        {
            return fmt::format("playlist failed {}: {}", e.playlist_id, e.reason);
        }
        std::string operator()(const fetch_event::VideoFailed& e) const
        {
            return fmt::format("watch page failed {}: {}", e.video_id, e.reason);
        }
        std::string operator()(const fetch_event::StreamFailed& e) const
        {
            return "stream failed " + e.video_id + (e.unreachable ? " (unreachable)" : "");
        }
    };
    return std::visit(Render{}, event);
}

// Runs the worker body on its own thread until the requests are served, and returns every event.
Lines run_worker(const FakeWorld& world, std::vector<FetchRequest> requests)
{
    // Both channels have the capacities the application uses, so waiting on a full channel behaves
    // here as it does there.
    auto request_channel = kesto_runtime::BoundedChannel<FetchRequest>::open(fetch_request_capacity);
    auto event_channel = kesto_runtime::BoundedChannel<FetchEvent>::open(fetch_event_capacity);
    std::thread worker(run_fetch_worker, std::move(event_channel.sender), std::move(request_channel.receiver),
                       world.services());
    // Fed from a thread of its own, so a full event channel cannot stall the feeding.
    std::thread feeder([sender = std::move(request_channel.sender), requests = std::move(requests)]() mutable {
        // The closure owns the only request sender. When the feeder ends, the sender goes with it,
        // and that closes the channel and lets the worker finish after the last request.
        for (auto& request : requests) EXPECT_TRUE(sender.send(std::move(request)));
    });
    // Events are drained before the joins. Joining first would hang as soon as the worker had more
    // than 128 events to send, because it waits for room in the event channel.
    Lines lines;
    while (auto event = event_channel.receiver.recv()) lines.push_back(summary(*event));
    feeder.join();
    worker.join();
    return lines;
}

// What the worker sends at start-up when yt-dlp runs. The version comes from the scripted name, so
// this and ytdlp_only() must agree.
const Lines ytdlp_start{"note live backend ready: yt-dlp 2023.03.04", "status connecting…"};

// The live script stays unset, so an attempt to build the InnerTube backend fails with "skelda
// build: offline".
FakeWorld ytdlp_only()
{
    FakeWorld world;
    world.ytdlp = fakes::named("yt-dlp 2023.03.04");
    return world;
}

FakeWorld live_only()
{
    FakeWorld world;
    world.live = fakes::named("no_botguard (metadata only)");
    return world;
}

// yt-dlp is the primary backend here, and the InnerTube one serves as enrichment and fallback.
FakeWorld both()
{
    FakeWorld world = ytdlp_only();
    world.live = fakes::named("no_botguard (metadata only)");
    return world;
}

Channel channel_record(std::string id, std::string name = "", std::string avatar = "")
{
    Channel out;
    out.id = std::move(id);
    out.name = std::move(name);
    out.avatar_url = std::move(avatar);
    return out;
}

Playlist playlist_record(std::string id)
{
    Playlist out;
    out.id = std::move(id);
    return out;
}

Comment comment(std::string author)
{
    Comment out;
    out.author = std::move(author);
    return out;
}

StreamSource stream_source(std::string url, std::string quality, bool has_audio)
{
    StreamSource out;
    out.url = std::move(url);
    out.quality = std::move(quality);
    out.has_audio = has_audio;
    return out;
}

// Takes the first list by value, so appending leaves the shared ytdlp_start unchanged.
Lines concat(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// yt-dlp comes first, the InnerTube backend replaces it when the tool is missing, and with neither
// the worker still answers each request with a failure.
TEST(FetchWorker, StartUpWithEachPrimaryBackend)
{
    FakeWorld with_ytdlp = both();
    EXPECT_EQ(run_worker(with_ytdlp, {}), ytdlp_start);
    // A running yt-dlp means that start-up alone does not build the InnerTube backend; that waits
    // for a request that needs it.
    EXPECT_EQ(*with_ytdlp.live_builds, 0);

    FakeWorld with_live = live_only();
    EXPECT_EQ(run_worker(with_live, {}),
              (Lines{"note yt-dlp unavailable (yt-dlp not runnable: not found); falling back to skelda",
                     "note live backend ready (fallback): no_botguard (metadata only)", "status connecting…"}));

    // Two builds are expected for three requests: one at start-up, when the InnerTube backend is
    // tried as the primary, and one for enrichment on the first search. The trending request and
    // the second search reuse that second failure, so its note appears once.
    FakeWorld offline;
    EXPECT_EQ(
        run_worker(offline, {fetch_request::Search{"cats"}, fetch_request::Trending{}, fetch_request::Search{"dogs"}}),
        (Lines{"note yt-dlp unavailable (yt-dlp not runnable: not found); falling back to skelda",
               "note live backend unavailable (skelda build: offline); no live catalogue available", "status offline",
               "note skelda enrichment unavailable (skelda build: offline)",
               "search failed cats: Could not reach the service.", "status offline — the service cannot be reached",
               "trending failed: Could not reach the service.", "status offline — the service cannot be reached",
               "search failed dogs: Could not reach the service.", "status offline — the service cannot be reached"}));
    // The failed enrichment slot is never built again.
    EXPECT_EQ(*offline.live_builds, 2);
}

TEST(FetchWorker, SearchFillsAvatarsFromTheEnrichmentResults)
{
    FakeWorld world = both();
    auto& primary = world.ytdlp->feeds["Search(\"cats\")"];
    // The four videos cover the matching rules. Video a matches by channel id, b has no id and
    // matches by name, c has an avatar that must not be overwritten, and d belongs to a channel
    // the enrichment results do not mention, so it stays without one.
    primary = feed::Videos{{video("a", "UC1", "One"), video("b", "", "  Chan B "), video("c", "UC1", "One", "own"),
                            video("d", "UC9", "Nobody")}};
    backend::live::SearchItems items;
    // Two avatars are on offer for UC1, and the first one, av1, is the one video a must get.
    items.videos = {video("x", "UC1", "One", "av1"), video("y", "UC1", "One", "av1-later")};
    items.playlists = {playlist_record("PL1")};
    // "chan b" has to match "  Chan B " from the primary results, so names are compared without
    // surrounding spaces and without regard to case.
    items.channels = {channel_record("UC2", "chan b", "avB"), channel_record("UC3")};
    world.live->items = items;
    EXPECT_EQ(run_worker(world, {fetch_request::Search{"cats"}}),
              concat(ytdlp_start,
                     {"status live (skelda) (live)", "search cats: [a(av1),b(avB),c(own),d] [UC2 UC3 ] [PL1 ]"}));
}

TEST(FetchWorker, SearchFallsBackToEnrichmentVideosAndNotesFailures)
{
    FakeWorld empty_primary = both();
    // An empty list is a success, not an error: no note is sent, and the videos of the enrichment
    // backend take the place of the missing results.
    empty_primary.ytdlp->feeds["Search(\"q\")"] = feed::Videos{};
    backend::live::SearchItems items;
    items.videos = {video("x", "UC1", "One", "av1")};
    empty_primary.live->items = items;
    EXPECT_EQ(run_worker(empty_primary, {fetch_request::Search{"q"}}),
              concat(ytdlp_start, {"status live (skelda) (live)", "search q: [x(av1)] [] []"}));

    // Every backend failed: a failure in a user's words, not "no results".
    FakeWorld failing = both();
    // Both backends now fail. Each leaves a note with its technical reason, while the failure
    // event carries only the general sentence for the user.
    failing.live->items = std::unexpected(BackendError{"search_items: down"});
    EXPECT_EQ(run_worker(failing, {fetch_request::Search{"q"}}),
              concat(ytdlp_start, {"note live Search(\"q\"): not scripted", "note search enrich: search_items: down",
                                   "search failed q: Could not reach the service.",
                                   "status offline — the service cannot be reached"}));

    // What the user typed stays out of every log line above debug.
    {
        // The capture has to exist before the worker runs, since it is what collects the records
        // checked below.
        kesto_runtime::log::Capture capture;
        FakeWorld refused = both();
        refused.live->items = std::unexpected(BackendError{"search_items: down"});
        run_worker(refused, {fetch_request::Search{"my private words"}});
        bool named_at_debug = false;
        for (const auto& record : capture.records()) {
            // The fields are joined to the message because a query could show up in either.
            std::string text = record.message;
            for (const auto& field : record.fields) text += " " + field.key + "=" + field.value;
            bool names_query = text.find("my private words") != std::string::npos;
            if (record.level <= kesto_runtime::log::Level::Debug)
                named_at_debug |= names_query;
            else
                EXPECT_FALSE(names_query) << text;
        }
        // Without this check the test would also pass if the query were never logged or nothing
        // were captured.
        EXPECT_TRUE(named_at_debug);
    }

    // The primary failed but the enrichment answered: the results are live, and so is the status.
    FakeWorld rescued = both();
    // `items` is the single video x from the first scenario of this test. The primary's failure
    // still leaves its note, but no failure event follows.
    rescued.live->items = items;
    EXPECT_EQ(run_worker(rescued, {fetch_request::Search{"q"}}),
              concat(ytdlp_start, {"note live Search(\"q\"): not scripted", "status live (skelda) (live)",
                                   "search q: [x(av1)] [] []"}));
}

// A failed request alone does not mean offline. The worker asks service_answers after a failure,
// and the status text follows from that reply.
TEST(FetchWorker, TheStatusSaysOfflineOnlyWhenTheServiceDoesNotAnswer)
{
    for (bool answers : {true, false}) {
        // Nothing is scripted for yt-dlp and the InnerTube backend cannot be built, so all five
        // kinds of request below fail.
        FakeWorld world = ytdlp_only();
        world.service_answers = answers;
        // An error from a service that answers still counts as online, so that status is marked
        // live; the offline one is not.
        const std::string status = answers ? "status online — the service answered with an error (live)"
                                           : "status offline — the service cannot be reached";
        Lines lines =
            run_worker(world, {fetch_request::Trending{}, fetch_request::Search{"q"}, fetch_request::Channel{"UC1"},
                               fetch_request::Playlist{"PL1"}, fetch_request::OpenVideo{"v1"}});
        // One status after each failed request, whatever it asked for.
        EXPECT_EQ(std::ranges::count(lines, status), 5) << ::testing::PrintToString(lines);
        // Five failures and the start-up status make six. A seventh would mean that some request
        // reported its status twice.
        EXPECT_EQ(std::ranges::count_if(lines, [](const std::string& line) { return line.starts_with("status"); }), 6)
            << "the start-up status and one a failure";
    }
}

TEST(FetchWorker, TrendingPrefersTheTrendingFeed)
{
    FakeWorld world = both();
    // A trending feed with videos is passed on as it is, without a popular search. The status
    // names its origin, "trending", and follows the videos.
    world.ytdlp->feeds["Trending"] = videos({"t1", "t2"});
    EXPECT_EQ(run_worker(world, {fetch_request::Trending{}}),
              concat(ytdlp_start, {"trending: t1,t2", "status live · trending (live)"}));
    EXPECT_EQ(*world.live_builds, 1); // the enrichment backend is built first all the same
}

// When the trending feed is empty or fails, the worker builds a feed from popular searches on six
// fixed topics, asking the enrichment backend first.
TEST(FetchWorker, TrendingComposesThePopularFeed)
{
    FakeWorld world = both();
    world.ytdlp->feeds["Trending"] = feed::Videos{};
    // The topics cover the possible answers. Gaming fails and leaves a note, technology is empty,
    // and sports returns a single video instead of a list and adds nothing. The remaining three
    // hold five different videos, since "shared" occurs twice.
    world.live->popular = {
        {"news", videos({"n1", "shared", "n2"})},
        {"music", videos({"shared", "m1"})},
        {"gaming", std::unexpected(BackendError{"popular_search \"gaming\": down"})},
        {"technology", feed::Videos{}},
        {"sports", feed::Video{video("single")}},
        {"science", videos({"s1"})},
    };
    // The order n1,shared,s1,m1,n2 is what taking one video per topic in turn gives: n1, shared
    // and s1 in the first round, then m1, because "shared" from news is a repeat, and n2 last. The
    // note counts all six topics asked, also those that gave nothing.
    EXPECT_EQ(run_worker(world, {fetch_request::Trending{}}),
              concat(ytdlp_start,
                     {"note popular seed \"gaming\": popular_search \"gaming\": down",
                      "note dedicated trending endpoint retired — composed real popular feed (5 videos, view-sorted "
                      "across 6 topics)",
                      "trending: n1,shared,s1,m1,n2", "status live · popular (live)"}));

    // Without the enrichment backend the primary one composes it; with nothing, there is no feed.
    FakeWorld primary_only = ytdlp_only();
    primary_only.ytdlp->popular = {{"news", videos({"n1"})}};
    // The other topics are scripted as empty because an unscripted seed falls back to the plain
    // search, which would fail and add a note for each topic.
    for (std::string seed : {"music", "gaming", "technology", "sports", "science"})
        primary_only.ytdlp->popular[seed] = feed::Videos{};
    // The trending call fails here instead of returning an empty list, so it leaves a note, but
    // the composed feed follows just the same.
    EXPECT_EQ(run_worker(primary_only, {fetch_request::Trending{}}),
              concat(ytdlp_start,
                     {"note skelda enrichment unavailable (skelda build: offline)", "note live Trending: not scripted",
                      "note dedicated trending endpoint retired — composed real popular feed (1 videos, "
                      "view-sorted across 6 topics)",
                      "trending: n1", "status live · popular (live)"}));
}

// Opening a video asks for the related list first, then the video, then the comments. The details
// event needs the video; the related list and the comments may be missing.
TEST(FetchWorker, OpenVideoSendsDetailsAndComments)
{
    FakeWorld world = both();
    world.ytdlp->feeds["Related(\"v1\")"] = videos({"r1", "r2"});
    world.ytdlp->feeds["Video(\"v1\")"] = feed::Video{video("v1")};
    world.live->comments = std::vector<Comment>{comment("a"), comment("b")};
    EXPECT_EQ(run_worker(world, {fetch_request::OpenVideo{"v1"}}),
              concat(ytdlp_start, {"status live (skelda) (live)", "details v1: r1,r2", "comments v1: 2"}));

    // A failed lookup drops the related list but comments are still fetched; none are never sent.
    FakeWorld failing = both();
    failing.ytdlp->feeds["Related(\"v1\")"] = videos({"r1"});
    // An empty list is a successful answer, and no comments event is sent for it.
    failing.live->comments = std::vector<Comment>{};
    EXPECT_EQ(run_worker(failing, {fetch_request::OpenVideo{"v1"}}),
              concat(ytdlp_start, {"note live Video(\"v1\"): not scripted", "note fallback Video(\"v1\"): not scripted",
                                   "watch page failed v1: Could not reach the service.",
                                   "status offline — the service cannot be reached"}));
    // The call log shows what the events cannot. The related list came from yt-dlp, so the
    // InnerTube backend was not asked for it, and the comments were still requested after both
    // video lookups had failed.
    EXPECT_EQ(*failing.calls, (Lines{"yt-dlp 2023.03.04 related", "yt-dlp 2023.03.04 video",
                                     "no_botguard (metadata only) video", "no_botguard (metadata only) comments"}));

    // yt-dlp runs but fails: the InnerTube backend answers for it.
    FakeWorld rescued = both();
    // Each question falls back separately: both yt-dlp calls leave a note, and both answers come
    // from the InnerTube backend.
    rescued.live->feeds["Video(\"v1\")"] = feed::Video{video("v1")};
    rescued.live->feeds["Related(\"v1\")"] = videos({"r1"});
    rescued.live->comments = std::vector<Comment>{};
    EXPECT_EQ(run_worker(rescued, {fetch_request::OpenVideo{"v1"}}),
              concat(ytdlp_start, {"note live Related(\"v1\"): not scripted", "note live Video(\"v1\"): not scripted",
                                   "status live (skelda) (live)", "details v1: r1"}));

    // The real tool lists no related videos: the InnerTube backend's, from the page's one reply, go instead.
    FakeWorld unrelated = both();
    // An empty related list is a success without a note, yet it still makes the worker ask the
    // InnerTube backend.
    unrelated.ytdlp->feeds["Related(\"v1\")"] = feed::Videos{};
    unrelated.ytdlp->feeds["Video(\"v1\")"] = feed::Video{video("v1")};
    unrelated.live->feeds["Related(\"v1\")"] = videos({"r1", "r2"});
    unrelated.live->comments = std::vector<Comment>{};
    EXPECT_EQ(run_worker(unrelated, {fetch_request::OpenVideo{"v1"}}),
              concat(ytdlp_start, {"status live (skelda) (live)", "details v1: r1,r2"}));

    // With no related list from either backend, the details go out with an empty one. Failed
    // comments leave only a note: there is no failure event and no offline status, because the
    // page itself was delivered.
    FakeWorld no_comments = both();
    no_comments.ytdlp->feeds["Video(\"v1\")"] = feed::Video{video("v1")};
    no_comments.live->comments = std::unexpected(BackendError{"comments page v1: gone"});
    EXPECT_EQ(
        run_worker(no_comments, {fetch_request::OpenVideo{"v1"}}),
        concat(ytdlp_start, {"note live Related(\"v1\"): not scripted", "note fallback Related(\"v1\"): not scripted",
                             "status live (skelda) (live)", "details v1: ", "note comments: comments page v1: gone"}));
}

TEST(FetchWorker, ChannelPage)
{
    FakeWorld world = both();
    world.ytdlp->feeds["Channel(\"UC1\")"] = feed::Channel{channel_record("UC1"), {video("u1")}};
    // A list of videos is not a channel page. The call succeeded, so no "not scripted" note
    // appears, and the failure says that the reply could not be read.
    world.ytdlp->feeds["Channel(\"UC2\")"] = videos({"wrong kind"});
    // The request names a handle and the reply carries the channel's own id. The event keeps both,
    // so the application can match the page to what it asked for.
    world.ytdlp->feeds["Channel(\"@four\")"] = feed::Channel{channel_record("UC4"), {video("u4")}};
    // Every request is answered, a failure with its reason under the id the request named.
    EXPECT_EQ(
        run_worker(world, {fetch_request::Channel{"UC1"}, fetch_request::Channel{"UC2"}, fetch_request::Channel{"UC3"},
                           fetch_request::Channel{"@four"}}),
        concat(ytdlp_start,
               {"status live (skelda) (live)", "channel UC1: u1",
                "channel failed UC2: The service's reply could not be read.",
                "status offline — the service cannot be reached", "note live Channel(\"UC3\"): not scripted",
                "note fallback Channel(\"UC3\"): not scripted", "channel failed UC3: Could not reach the service.",
                "status offline — the service cannot be reached", "status live (skelda) (live)",
                "channel UC4 for @four: u4"}));
    // UC1, UC2 and @four get an answer from yt-dlp, so only UC3 needs the InnerTube backend.
    EXPECT_EQ(*world.live_builds, 1) << "built only when yt-dlp failed";

    // yt-dlp runs but fails: the InnerTube backend answers for it.
    FakeWorld rescued = both();
    // Only the InnerTube backend knows UC3 here, so the note of the yt-dlp failure comes before
    // the live status and the page.
    rescued.live->feeds["Channel(\"UC3\")"] = feed::Channel{channel_record("UC3"), {video("u3")}};
    EXPECT_EQ(run_worker(rescued, {fetch_request::Channel{"UC3"}}),
              concat(ytdlp_start,
                     {"note live Channel(\"UC3\"): not scripted", "status live (skelda) (live)", "channel UC3: u3"}));
}

// Three videos take the three possible paths: v1 is answered by yt-dlp, v2 by the fallback, and v3
// by neither. The failure is a video info event and not the watch page failure that opening a
// video gives.
TEST(FetchWorker, VideoInfoAsksForTheVideoAlone)
{
    FakeWorld world = both();
    world.ytdlp->feeds["Video(\"v1\")"] = feed::Video{video("v1")};
    world.live->feeds["Video(\"v2\")"] = feed::Video{video("v2")};
    EXPECT_EQ(run_worker(world, {fetch_request::VideoInfo{"v1"}, fetch_request::VideoInfo{"v2"},
                                 fetch_request::VideoInfo{"v3"}}),
              concat(ytdlp_start,
                     {"status live (skelda) (live)", "details v1: ", "note live Video(\"v2\"): not scripted",
                      "status live (skelda) (live)", "details v2: ", "note live Video(\"v3\"): not scripted",
                      "note fallback Video(\"v3\"): not scripted", "video failed v3: Could not reach the service.",
                      "status offline — the service cannot be reached"}));
    // No related list and no comments: one question per video.
    EXPECT_EQ(*world.calls,
              (Lines{"yt-dlp 2023.03.04 video", "yt-dlp 2023.03.04 video", "no_botguard (metadata only) video",
                     "yt-dlp 2023.03.04 video", "no_botguard (metadata only) video"}));
}

TEST(FetchWorker, PlaylistFallsBackToTheEnrichmentBackend)
{
    PlaylistPage page{playlist_record("PL1"), {video("p1"), video("p2")}};
    FakeWorld primary = both();
    primary.ytdlp->page = page;
    EXPECT_EQ(run_worker(primary, {fetch_request::Playlist{"PL1"}}),
              concat(ytdlp_start, {"status live (skelda) (live)", "playlist PL1: p1,p2"}));
    // The primary answered, so the InnerTube backend is not even built.
    EXPECT_EQ(*primary.live_builds, 0);

    // yt-dlp's page is left unscripted and fails. Unlike a failed feed lookup, this leaves no note
    // when the fallback has the playlist.
    FakeWorld fallback = both();
    fallback.live->page = page;
    EXPECT_EQ(run_worker(fallback, {fetch_request::Playlist{"PL1"}}),
              concat(ytdlp_start, {"status live (skelda) (live)", "playlist PL1: p1,p2"}));

    // When both backends fail, one note covers the two of them, followed by the failure event and
    // the status.
    FakeWorld none = both();
    EXPECT_EQ(
        run_worker(none, {fetch_request::Playlist{"PL1"}}),
        concat(ytdlp_start, {"note playlist PL1: unavailable", "playlist failed PL1: Could not reach the service.",
                             "status offline — the service cannot be reached"}));
}

TEST(FetchWorker, StreamsComeFromThePrimaryBackendElseInvidious)
{
    // `answers` feeds service_answers and matters only when neither source gives a stream; it then
    // decides the status and the unreachable flag.
    struct Case {
        std::string_view name;
        std::expected<StreamSource, BackendError> primary;
        std::optional<backend::proxy::ProxyStream> invidious;
        Lines expected;
        bool answers = true;
    };
    const backend::proxy::ProxyStream proxied{
        "v1", "https://inv.test/latest_version?id=v1&itag=18", "video/mp4", "360p", 18, true};
    // A URL from the primary backend is used only when it is an http or https one. An empty URL or
    // another scheme counts as no stream, and Invidious is asked instead. The note shows just the
    // host in brackets, not the full URL with its query.
    const Case cases[] = {
        {"direct",
         stream_source("https://media.test/v?x=1", "720p", false),
         std::nullopt,
         {"note stream: 720p video only [media.test]", "stream v1: https://media.test/v?x=1 720p silent"}},
        {"empty url",
         stream_source("", "720p", true),
         proxied,
         {"note stream: 360p video+audio [inv.test]",
          "stream v1: https://inv.test/latest_version?id=v1&itag=18 360p audio"}},
        {"not http",
         stream_source("file:///etc/passwd", "720p", true),
         proxied,
         {"note stream: 360p video+audio [inv.test]",
          "stream v1: https://inv.test/latest_version?id=v1&itag=18 360p audio"}},
        {"neither, the service answering",
         std::unexpected(BackendError{"no format"}),
         std::nullopt,
         {"note could not resolve a playable stream (no Invidious instance served bytes, and no direct URL was "
          "available)",
          "status online — the service answered with an error (live)", "stream failed v1"},
         true},
        {"neither, the service out of reach",
         std::unexpected(BackendError{"no format"}),
         std::nullopt,
         {"note could not resolve a playable stream (no Invidious instance served bytes, and no direct URL was "
          "available)",
          "status offline — the service cannot be reached", "stream failed v1 (unreachable)"},
         false},
    };
    for (const auto& c : cases) {
        FakeWorld world = ytdlp_only();
        world.service_answers = c.answers;
        world.invidious = c.invidious;
        // The script is filled in before run_worker, which copies it when it calls services().
        world.ytdlp->stream = c.primary;
        EXPECT_EQ(run_worker(world, {fetch_request::ResolveStream{"v1"}}), concat(ytdlp_start, c.expected)) << c.name;
    }

    // Without a primary backend only Invidious is asked.
    FakeWorld offline;
    offline.invidious = proxied;
    auto lines = run_worker(offline, {fetch_request::ResolveStream{"v1"}});
    // Only the last line is compared, since the start-up notes of an offline world are checked
    // elsewhere.
    EXPECT_EQ(lines.back(), "stream v1: https://inv.test/latest_version?id=v1&itag=18 360p audio");
}

// Runs the worker with its real HTTP client against a loopback server that plays SponsorBlock,
// DeArrow and the dislike count. The backend is a scripted yt-dlp, so the start-up lines are the
// ones in ytdlp_start.
class FetchWorkerEnrich : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ok()) << server.error();
        world.endpoints.sponsorblock_origin = server.origin();
        // The scripted branding lists no thumbnails, so this origin does not appear in the
        // expected lines.
        world.endpoints.dearrow_thumbnail_origin = "https://thumbs.test";
        world.endpoints.return_dislike_origin = server.origin();
        healthy();
    }

    // Puts all three routes back to a good reply. Setting a route again replaces its reply, so a
    // test can break one service and call this to restore it.
    void healthy()
    {
        server.route("/api/skipSegments", loopback::Reply::text(200, R"([{"category":"sponsor","segment":[1,2]}])"));
        server.route("/api/branding",
                     loopback::Reply::text(200, R"({"titles":[{"title":"Better","votes":2}],"thumbnails":[]})"));
        server.route("/votes", loopback::Reply::text(200, R"({"dislikes":42})"));
    }

    loopback::Server server;
    FakeWorld world = ytdlp_only();
};

// The three flags stand for SponsorBlock, DeArrow and the dislike count, in that order.
const fetch_request::Enrich every_service{"v1", true, true, true};

// The services' lines after the start-up, in whatever order the services answered.
Lines enriched(const FakeWorld& world, const fetch_request::Enrich& request)
{
    Lines lines = run_worker(world, {request});
    // The minimum keeps the iterators within the list if the worker sent fewer lines than
    // expected; the comparison below then fails in the ordinary way.
    const std::size_t start = std::min(lines.size(), ytdlp_start.size());
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + std::ptrdiff_t(start)), ytdlp_start);
    return Lines(lines.begin() + std::ptrdiff_t(start), lines.end());
}

TEST_F(FetchWorkerEnrich, EachServiceFailsAlone)
{
    EXPECT_THAT(enriched(world, every_service),
                ::testing::UnorderedElementsAre("segments v1: 1", "branding v1: Better -", "dislikes v1: 42"));

    struct Case {
        std::string path;
        loopback::Reply reply;
        Lines expected;
    };
    // A 404 from SponsorBlock means that the video has no segments, so it gives an empty result,
    // while a 500 gives a note. A dropped connection and a reply without the expected field are
    // notes too. In each case the other two services still deliver.
    const Case cases[] = {
        {"/api/skipSegments",
         loopback::Reply::text(500, ""),
         {"note SponsorBlock: HTTP status 500 Internal Server Error", "branding v1: Better -", "dislikes v1: 42"}},
        {"/api/skipSegments",
         loopback::Reply::text(404, ""),
         {"segments v1: 0", "branding v1: Better -", "dislikes v1: 42"}},
        {"/api/branding",
         loopback::Reply{200, "", {}, "", loopback::CloseBeforeReply{}},
         {"segments v1: 1", "note DeArrow: connection closed before the reply", "dislikes v1: 42"}},
        {"/votes",
         loopback::Reply::text(200, "{}"),
         {"segments v1: 1", "branding v1: Better -", "note Dislikes: no dislikes field in RYD response"}},
    };
    for (const auto& c : cases) {
        // Restores the routes first, so that only the service of the current case misbehaves.
        healthy();
        server.route(c.path, c.reply);
        EXPECT_THAT(enriched(world, every_service), ::testing::UnorderedElementsAreArray(c.expected)) << c.path;
    }
}

TEST_F(FetchWorkerEnrich, AServiceSwitchedOffIsNeverContacted)
{
    struct Case {
        std::string_view name;
        fetch_request::Enrich request;
        Lines expected;
        std::size_t segments, branding, votes;
    };
    const Case cases[] = {
        {"all off", {"v1", false, false, false}, {}, 0, 0, 0},
        {"SponsorBlock only", {"v1", true, false, false}, {"segments v1: 1"}, 1, 0, 0},
        {"DeArrow only", {"v1", false, true, false}, {"branding v1: Better -"}, 0, 1, 0},
        {"dislikes only", {"v1", false, false, true}, {"dislikes v1: 42"}, 0, 0, 1},
    };
    // The server counts requests over the whole test, so the expected counts are running totals.
    // After the "DeArrow only" case they stand at 1, 1 and 0; any contact with a service that is
    // switched off would push its count above that.
    std::size_t segments = 0, branding = 0, votes = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(enriched(world, c.request), c.expected) << c.name;
        segments += c.segments;
        branding += c.branding;
        votes += c.votes;
        EXPECT_EQ(server.count("/api/skipSegments"), segments) << c.name;
        EXPECT_EQ(server.count("/api/branding"), branding) << c.name;
        EXPECT_EQ(server.count("/votes"), votes) << c.name;
    }
}

TEST_F(FetchWorkerEnrich, ServicesThatDoNotAnswerHoldUpNoStreamAndNoPage)
{
    // Every service holds its reply until the stream and the page have arrived.
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> open = gate->get_future().share();
    // Wraps a reply in a handler that waits for the gate. The shared future is copied into each
    // handler, so opening the gate once releases all three.
    auto held = [open](loopback::Reply reply) {
        return [open, reply](const loopback::RecordedRequest&) {
            open.wait();
            return reply;
        };
    };
    server.route("/api/skipSegments", held(loopback::Reply::text(200, "[]")));
    server.route("/api/branding", held(loopback::Reply::text(200, R"({"titles":[],"thumbnails":[]})")));
    server.route("/votes", held(loopback::Reply::text(200, R"({"dislikes":1})")));
    world.ytdlp->stream = stream_source("https://media.test/v1", "720p", true);
    world.ytdlp->feeds["Video(\"v1\")"] = feed::Video{video("v1")};

    // The channels are opened here because run_worker returns only after the last event, and these
    // services do not answer until the test has seen the stream and the page and opened the gate.
    auto requests = kesto_runtime::BoundedChannel<FetchRequest>::open(fetch_request_capacity);
    auto events = kesto_runtime::BoundedChannel<FetchEvent>::open(fetch_event_capacity);
    std::thread worker(run_fetch_worker, std::move(events.sender), std::move(requests.receiver), world.services());
    // The enrichment request goes first, so the services are asked before the stream and the page.
    for (FetchRequest request : {FetchRequest(every_service), FetchRequest(fetch_request::ResolveStream{"v1"}),
                                 FetchRequest(fetch_request::OpenVideo{"v1"})})
        EXPECT_TRUE(requests.sender.send(std::move(request)));
    // Generous for a sanitized build; before the services' 8 s time-outs would have let anything through.
    bool stream = false, details = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(6);
    while (!(stream && details) && std::chrono::steady_clock::now() < deadline) {
        // The short wait brings the loop back to its deadline check even when no event arrives.
        auto event = events.receiver.recv_timeout(std::chrono::milliseconds(100));
        if (!event) continue;
        stream = stream || std::holds_alternative<fetch_event::Stream>(*event);
        details = details || std::holds_alternative<fetch_event::VideoDetails>(*event);
    }
    // These checks do not end the test on failure. It must go on to open the gate and join the
    // worker, because destroying a std::thread that is still joinable terminates the program.
    EXPECT_TRUE(stream) << "the stream waited for the services";
    EXPECT_TRUE(details) << "the page waited for the services";
    // The gate opens before the events are drained; otherwise the handlers would go on holding
    // their replies.
    gate->set_value();
    {
        // Moving the sender into this block destroys it at the closing brace. That closes the
        // request channel, so the worker can end and the loop below can finish.
        auto closed = std::move(requests.sender);
    }
    Lines rest;
    while (auto event = events.receiver.recv()) rest.push_back(summary(*event));
    worker.join();
    EXPECT_NE(std::ranges::find(rest, "dislikes v1: 1"), rest.end()) << "the services still answer afterwards";
}

TEST_F(FetchWorkerEnrich, AHangingServiceHoldsUpNoOtherService)
{
    // SponsorBlock answers only once the title and the count are in, or once the client gives up.
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> open = gate->get_future().share();
    // Only this route is replaced; the other two keep the good replies from SetUp.
    server.route("/api/skipSegments", [open](const loopback::RecordedRequest&) {
        open.wait();
        return loopback::Reply::text(200, "[]");
    });
    auto requests = kesto_runtime::BoundedChannel<FetchRequest>::open(fetch_request_capacity);
    auto events = kesto_runtime::BoundedChannel<FetchEvent>::open(fetch_event_capacity);
    std::thread worker(run_fetch_worker, std::move(events.sender), std::move(requests.receiver), world.services());
    ASSERT_TRUE(requests.sender.send(every_service));

    // Asked one after another, the title and the count come only after SponsorBlock's time-out
    // note; asked at once, both come while it still hangs.
    Lines before_sponsorblock;
    // Stops after the title and the count, or as soon as SponsorBlock reports. In the second case
    // the list is short and the comparison below fails. Start-up lines match none of the prefixes
    // and are skipped.
    while (before_sponsorblock.size() < 2) {
        auto event = events.receiver.recv_timeout(std::chrono::seconds(60));
        ASSERT_TRUE(event) << "the services never answered";
        std::string line = summary(*event);
        if (line.starts_with("note SponsorBlock") || line.starts_with("segments")) break;
        if (line.starts_with("branding") || line.starts_with("dislikes")) before_sponsorblock.push_back(line);
    }
    EXPECT_THAT(before_sponsorblock, ::testing::UnorderedElementsAre("branding v1: Better -", "dislikes v1: 42"));
    gate->set_value();
    {
        auto closed = std::move(requests.sender);
    }
    Lines rest;
    while (auto event = events.receiver.recv()) rest.push_back(summary(*event));
    worker.join();
    // The held reply is an empty list, which counts as a success with zero segments.
    EXPECT_THAT(rest, ::testing::Contains("segments v1: 0")) << "SponsorBlock still answers afterwards";
}

// The receiver is dropped before the worker starts, so no event can be delivered. The worker must
// still serve each request instead of stopping or waiting for room.
TEST(FetchWorker, EventsAreDiscardedOnceTheApplicationIsGone)
{
    FakeWorld world = both();
    auto request_channel = kesto_runtime::BoundedChannel<FetchRequest>::open(fetch_request_capacity);
    auto event_channel = kesto_runtime::BoundedChannel<FetchEvent>::open(fetch_event_capacity);
    {
        auto gone = std::move(event_channel.receiver);
    }
    std::thread worker(run_fetch_worker, std::move(event_channel.sender), std::move(request_channel.receiver),
                       world.services());
    {
        auto sender = std::move(request_channel.sender);
        // 200 requests are more than the 32 the channel holds, so these sends get through only if
        // the worker keeps taking requests.
        for (int i = 0; i < 200; ++i) EXPECT_TRUE(sender.send(fetch_request::Channel{"UC" + std::to_string(i)}));
    }
    worker.join();
    // Each channel asks yt-dlp, then the InnerTube backend.
    EXPECT_EQ(world.calls->size(), 400u);
}

// Nothing is scripted for yt-dlp and the InnerTube backend is missing, so each of the 300 channels
// fails with the same three events, far beyond the 128 the channel holds.
TEST(FetchWorker, StalledApplicationThrottlesTheWorkerWithoutLosingEvents)
{
    // Far more events than the event channel holds: the worker waits for room instead of dropping.
    FakeWorld world = ytdlp_only();
    std::vector<FetchRequest> requests;
    for (int i = 0; i < 300; ++i) requests.push_back(fetch_request::Channel{"UC" + std::to_string(i)});
    Lines lines = run_worker(world, std::move(requests));
    // The start, the one failed build of the InnerTube backend, a note, a failure and a status per
    // channel.
    ASSERT_EQ(lines.size(), 903u);
    // The order shows that the InnerTube backend is built only once yt-dlp has failed: the note
    // for UC0 comes first, then the failed build. The total is 2 start-up lines, that 1 build note
    // and 300 times 3 lines, which makes 903.
    EXPECT_EQ(lines[2], "note live Channel(\"UC0\"): not scripted");
    EXPECT_EQ(lines[3], "note skelda enrichment unavailable (skelda build: offline)");
    EXPECT_EQ(lines[lines.size() - 2], "channel failed UC299: Could not reach the service.");
    EXPECT_EQ(lines.back(), "status offline — the service cannot be reached");
}

} // namespace
} // namespace ambro::api
