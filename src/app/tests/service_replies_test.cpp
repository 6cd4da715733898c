// What a user sees of the service's replies of the real shapes, through the application over the
// real fetch worker and the InnerTube backend (yt-dlp missing), every origin at a loopback fake.
#include "innertube_service.hpp"

#include "screens/tests/screen_frame.hpp"

#include <gtest/gtest.h>

namespace ambro::app {
namespace {

using testing::Harness;
using testing::InnertubeService;
using testing::settle;
using testing::shows;

TEST(ServiceReplies, AShortWithoutAChannelHasNoChannelLine)
{
    InnertubeService service;
    Harness harness;
    AmbroApp app = testing::app_over_service(harness, service);
    harness.sync(app);
    testing::search_for(harness, app, "borrow");
    // The search has to finish before the window is read, or the card would not be there yet.
    ASSERT_TRUE(settle(app, [&] { return !app.model().fetch_status.search_loading; }));
    auto texts = testing::window_texts(harness, app);
    const auto* card = screens::testing::find_by_id(app, "video_card_short000001");
    ASSERT_NE(card, nullptr) << "the short is listed";
    auto card_texts = screens::testing::texts_of(*card);
    // Comparing the whole list, in order, makes any extra line on the card fail the test, whatever
    // it says.
    EXPECT_EQ(card_texts, (std::vector<std::string>{"Borrow checker in 30s", "2.1M views"}))
        << "title and views: no channel line";
    EXPECT_FALSE(shows(texts, "Unknown")) << "no made-up channel name on any card";
}

TEST(ServiceReplies, TheWatchPageCountsItsOwnersSubscribersWhenTheChannelPageFails)
{
    InnertubeService service;
    // Set before the application exists, so every browse request it makes gets the 500 and the
    // count can't come from a channel page.
    service.server.route("/youtubei/v1/browse", loopback::Reply::text(500, "{}"));
    Harness harness;
    AmbroApp app = testing::app_over_service(harness, service);
    harness.sync(app);
    app.playback().open_video("vid00000001");
    ASSERT_TRUE(settle(app, [&] {
        // The lookup gives null until the video is known, so the pointer is tested before its
        // comments.
        const Video* video = app.model().fetched.video_by_id("vid00000001");
        return video && !video->comments.empty();
    }));
    auto texts = testing::window_texts(harness, app);
    EXPECT_TRUE(shows(texts, "Ferris Talks"));
    EXPECT_TRUE(shows(texts, "98K subscribers")) << "the watch reply's own count";
}

// A reply the client reads whole or not at all: a page is asked for once either way.
TEST(ServiceReplies, APlaylistIsReadFromWhatItsReplyHolds)
{
    std::string without_context = testing::recorded_reply("playlist_page.json");
    const std::string context = R"("responseContext": {"visitorData": "CgtQbGF5bGlzdA"},)";
    // The block must match the recording character for character; if it is absent, the test stops
    // here instead of handing erase a position past the end.
    ASSERT_NE(without_context.find(context), std::string::npos);
    without_context.erase(without_context.find(context), context.size());
    struct Case {
        std::string name;
        std::string reply;
        std::vector<std::string> shown;
    };
    // Both replies are valid JSON sent with status 200, so the cases differ only in what the page
    // holds.
    const Case cases[] = {
        {"no context block, which the page does not need", without_context, {"Rust from scratch", "Part 1", "Part 2"}},
        {"nothing of a playlist", R"({"responseContext":{},"trackingParams":"x"})", {"Playlist unavailable"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new service and application for each case keep the call count below from including the
        // previous case's requests.
        InnertubeService service;
        service.server.route("/youtubei/v1/browse", loopback::Reply::text(200, c.reply));
        Harness harness;
        AmbroApp app = testing::app_over_service(harness, service);
        harness.sync(app);
        harness.carry_out(app, intent::OpenPlaylist{"PLrust"});
        // This only waits for loading to be over, which suits the readable and the unavailable
        // playlist alike.
        ASSERT_TRUE(settle(app, [&] { return !app.model().fetch_status.playlist_loads.is_loading("PLrust"); }));
        auto texts = testing::window_texts(harness, app);
        for (const auto& text : c.shown) EXPECT_TRUE(shows(texts, text)) << text;
        // The request names the playlist with "VL" in front, so "PLrust" is looked up as
        // "VLPLrust". Exactly one call rules out a repeat and also proves that the page was
        // requested at all.
        EXPECT_EQ(service.calls("browse", "VLPLrust").size(), 1u) << "a reply that was read is not asked for again";
    }
}

} // namespace
} // namespace ambro::app
