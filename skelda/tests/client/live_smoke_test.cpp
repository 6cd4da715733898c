/*
 * Sends searches, trending, video, comment, channel and playlist calls through a client and checks
 * the model fields that come out. Service answers with fixture files chosen by endpoint and body,
 * so the expected names and numbers belong to those files and have to change with them. The
 * comments test chains two calls, passing the token and visitor data of the first to the second.
 * The last test uses a plain Harness with one route per case, to show which error a reply without
 * usable content turns into.
 */
#include "harness.hpp"

#include <gtest/gtest.h>

namespace skelda {
namespace {

using loopback::Reply;
using testing::Harness;
using testing::Service;

// The calls and fields the application's live backend reads, one fresh query per call.
TEST(LiveBackendShape, SearchItemsCarryWhatTheBackendReads)
{
    Service s;
    auto client = s.build();
    // The server ignores the query text; the corrected spelling comes from the fixture.
    auto found = client.query().search("rsut tutorial");
    ASSERT_TRUE(found) << found.error().text();
    EXPECT_EQ(found->corrected_query, "rust tutorial");
    EXPECT_EQ(found->visitor_data, "CgtWaXNpdG9yMTIz");
    const auto& items = found->items.items;
    ASSERT_FALSE(items.empty());
    // std::get throws unless the first item is a video, so the order of the fixture matters here.
    const auto& video = std::get<model::VideoItem>(items.front().value);
    EXPECT_EQ(video.id, "vid00000001");
    EXPECT_EQ(video.name, "Learning Rust in one hour");
    ASSERT_TRUE(video.channel);
    EXPECT_EQ(video.channel->id, "UCferris000000000000000");
    EXPECT_EQ(video.channel->name, "Ferris Talks");
    EXPECT_EQ(video.channel->verification, model::Verification::Verified);
    EXPECT_EQ(video.view_count, 1234567u);
    EXPECT_EQ(video.publish_date_txt, "2 years ago");
    // The length is in seconds: 1 hour, 2 minutes and 3 seconds make 3600 + 120 + 3 = 3723.
    EXPECT_EQ(video.length, 3723u);
    EXPECT_TRUE(video.is_live);
    EXPECT_TRUE(video.short_description);

    std::size_t videos = 0, playlists = 0, channels = 0;
    for (const auto& item : items) {
        // Each test adds 0 or 1, so an item of another kind is counted nowhere.
        videos += std::holds_alternative<model::VideoItem>(item.value);
        playlists += std::holds_alternative<model::PlaylistItem>(item.value);
        channels += std::holds_alternative<model::ChannelItem>(item.value);
    }
    // Lower bounds leave room for more items in the fixture. They also make sure that the loop
    // below meets at least one channel and one playlist, as it would pass without checking
    // anything otherwise.
    EXPECT_GT(videos, 1u);
    EXPECT_GE(playlists, 1u);
    EXPECT_GE(channels, 1u);
    for (const auto& item : items) {
        if (const auto* channel = std::get_if<model::ChannelItem>(&item.value)) {
            EXPECT_FALSE(channel->id.empty());
            EXPECT_FALSE(channel->name.empty());
        }
        if (const auto* playlist = std::get_if<model::PlaylistItem>(&item.value)) {
            EXPECT_FALSE(playlist->id.empty());
            EXPECT_FALSE(playlist->name.empty());
        }
    }
}

TEST(LiveBackendShape, TrendingVideos)
{
    Service s;
    // The client and the query are temporaries that live until the end of this statement, so the
    // call has to be finished within it.
    auto trending = s.build().query().trending();
    ASSERT_TRUE(trending) << trending.error().text();
    ASSERT_GE(trending->size(), 3u);
    EXPECT_EQ((*trending)[0].id, "trend000001");
    EXPECT_EQ((*trending)[0].name, "Morning news");
    EXPECT_EQ((*trending)[0].view_count, 90'000u);
    // 12 minutes and 1 second make 721.
    EXPECT_EQ((*trending)[0].length, 721u);
    ASSERT_TRUE((*trending)[0].channel);
    EXPECT_EQ((*trending)[0].channel->name, "Daily Desk");
    // A reel is listed in the same sequence as ordinary videos, not in a list of its own.
    EXPECT_EQ((*trending)[1].id, "reel0000001");
    EXPECT_EQ((*trending)[1].view_count, 3'400'000u);
}

TEST(LiveBackendShape, VideoDetailsThenItsComments)
{
    Service s;
    auto client = s.build();
    auto details = client.query().video_details("vid00000001");
    ASSERT_TRUE(details) << details.error().text();
    EXPECT_EQ(details->id, "vid00000001");
    EXPECT_EQ(details->name, "Borrowing, explained");
    EXPECT_EQ(details->channel.id, "UCferris000000000000000");
    EXPECT_EQ(details->channel.name, "Ferris Talks");
    EXPECT_FALSE(details->channel.avatar.empty());
    EXPECT_EQ(details->view_count, 48'213u);
    EXPECT_EQ(details->like_count, 1024u);
    EXPECT_FALSE(details->is_live);
    EXPECT_FALSE(details->description.empty());
    ASSERT_FALSE(details->recommended.items.empty());
    EXPECT_EQ(details->recommended.items[0].id, "vid00000002");
    // The two sort orders have separate tokens. An empty token would compare unequal, so this also
    // guards the dereference of the first one further down.
    EXPECT_EQ(details->top_comments.ctoken, "Eg0SC2NvbW1lbnRzMQ");
    EXPECT_EQ(details->latest_comments.ctoken, "sort-new");
    ASSERT_TRUE(details->top_comments.visitor_data);

    // The backend pages the first listing with its token and visitor data.
    const auto& listing = details->top_comments;
    // The token makes this a continuation request to the endpoint that also served the details,
    // and Service then answers with the comments page.
    auto page = client.query().video_comments(*listing.ctoken, listing.visitor_data);
    ASSERT_TRUE(page) << page.error().text();
    // The visitor data handed in comes back with the page, so that the next call can pass it on.
    EXPECT_EQ(page->visitor_data, listing.visitor_data);
    ASSERT_EQ(page->items.size(), 2u);
    const auto& alice = page->items[0];
    ASSERT_TRUE(alice.author);
    EXPECT_EQ(alice.author->name, "@alice");
    EXPECT_EQ(alice.author->id, "UCalice0000000000000000");
    EXPECT_EQ(alice.publish_date_txt, "2 days ago");
    EXPECT_EQ(alice.like_count, 1200u);
    // The reply count is a number of its own; the replies are not among the two items on this
    // page.
    EXPECT_EQ(alice.reply_count, 2u);
    EXPECT_TRUE(alice.pinned);
    EXPECT_TRUE(alice.hearted);
    EXPECT_FALSE(alice.text.empty());
    const auto& carol = page->items[1];
    // The later mutation of her entity wins, and its author does not decode.
    EXPECT_FALSE(carol.author);
    EXPECT_EQ(carol.publish_date_txt, "3 hours ago (edited)");
    EXPECT_EQ(carol.like_count, 7u);
    EXPECT_EQ(carol.reply_count, 1u);
    EXPECT_FALSE(carol.pinned);
    // This token leads to the next page, while the count below is the total of 312 and not the
    // number of items returned here.
    EXPECT_EQ(page->ctoken, "page-2b");
    EXPECT_EQ(page->count, 312u);

    // Service sends the same fixture for this token. The result has no visitor data this time,
    // which shows that the value comes from the argument and not from the reply.
    auto without = client.query().video_comments("page-2b", std::nullopt);
    ASSERT_TRUE(without);
    EXPECT_FALSE(without->visitor_data);
}

TEST(LiveBackendShape, ChannelAndPlaylist)
{
    Service s;
    auto client = s.build();
    // The id only has to avoid the trending and playlist patterns of Service; other browse
    // requests get the channel page.
    auto channel = client.query().channel_videos("UCferris000000000000000");
    ASSERT_TRUE(channel) << channel.error().text();
    EXPECT_EQ(channel->id, "UCferris000000000000000");
    EXPECT_EQ(channel->name, "Ferris Talks");
    EXPECT_EQ(channel->handle, "@ferristalks");
    EXPECT_EQ(channel->description, "Systems programming, slowly");
    EXPECT_FALSE(channel->avatar.empty());
    EXPECT_EQ(channel->subscriber_count, 98'700u);
    EXPECT_EQ(channel->verification, model::Verification::Verified);
    // The decoding test counts two entries in the grid of the fixture with this name, yet a single
    // video is listed. Further videos are reached through ctoken.
    ASSERT_EQ(channel->content.items.size(), 1u);
    EXPECT_EQ(channel->content.items[0].id, "vid00000003");
    EXPECT_EQ(channel->content.ctoken, "channel-videos-2");

    auto playlist = client.query().playlist("PLrust");
    // The id is given without the VL prefix. The client has to add it to the browse id, or Service
    // would answer with the channel page.
    ASSERT_TRUE(playlist) << playlist.error().text();
    EXPECT_EQ(playlist->id, "PLrust");
    EXPECT_EQ(playlist->name, "Rust from scratch");
    EXPECT_FALSE(playlist->thumbnail.empty());
    ASSERT_TRUE(playlist->channel);
    EXPECT_EQ(playlist->channel->id, "UCferris000000000000000");
    EXPECT_EQ(playlist->channel->name, "Ferris Talks");
    EXPECT_EQ(playlist->video_count, 2u);
    ASSERT_EQ(playlist->videos.items.size(), 2u);
    EXPECT_EQ(playlist->videos.items[0].id, "vid00000004");
    EXPECT_EQ(playlist->videos.items[0].length, 600u);
    EXPECT_EQ(playlist->videos.ctoken, "playlist-page-2");
}

// Refusals and empty replies become errors, never empty pages.
TEST(LiveBackendShape, EmptyOrRefusedRepliesAreErrors)
{
    struct Case {
        const char* path;
        std::string body;
        // Holds two things: the call to make, up to the first colon, and the expected error behind
        // it.
        std::string outcome;
    };
    // An empty reply is InvalidData, but a reply with an alert is NotFound and carries the text of
    // the alert and the id asked for. The same empty body is tried for a channel and for a
    // playlist, since the two calls build their results separately.
    const Case cases[] = {
        {"/web/youtubei/v1/browse", R"({"responseContext":{}})", "channel:InvalidData"},
        {"/web/youtubei/v1/browse",
         R"({"responseContext":{},"alerts":[{"alertRenderer":{"text":{"simpleText":"This account has been terminated"}}}]})",
         "channel:Extraction(NotFound { id: \"UCgone\", msg: \"This account has been terminated\" })"},
        {"/web/youtubei/v1/browse", R"({"responseContext":{}})", "playlist:InvalidData"},
        {"/web/youtubei/v1/browse",
         R"({"responseContext":{},"alerts":[{"alertRenderer":{"text":{"simpleText":"The playlist does not exist."}}}]})",
         "playlist:Extraction(NotFound { id: \"PLgone\", msg: \"The playlist does not exist.\" })"},
        {"/web/youtubei/v1/next", R"({"responseContext":{},"engagementPanels":[]})",
         "video:Extraction(NotFound { id: \"gone0000001\", msg: \"video unavailable\" })"},
        {"/web/youtubei/v1/browse", R"({"contents":{"twoColumnBrowseResultsRenderer":{"tabs":[]}}})",
         "trending:InvalidData"},
    };
    for (const auto& c : cases) {
        // A new harness for each case keeps routes and remembered state from leaking into the next
        // one, and zero retries make the first failure final.
        Harness h(0);
        h.server.route(c.path, Reply::text(200, c.body));
        // The client is a temporary that is gone after this line, so the query has to keep alive
        // what it needs.
        auto query = h.build().query();
        // Splits at the first colon only, because the error text has colons of its own:
        // "channel:Extraction(NotFound { id: ..." gives "channel" and "Extraction(NotFound { id:
        // ...".
        std::string outcome = c.outcome.substr(0, c.outcome.find(':'));
        std::string expected = c.outcome.substr(c.outcome.find(':') + 1);
        std::optional<error::Error> failed;
        // Generic because the calls return different result types. The return type is spelled out
        // since nullopt and an error would not deduce to one type.
        auto error_of = [](const auto& result) -> std::optional<error::Error> {
            if (result) return std::nullopt;
            return result.error();
        };
        if (outcome == "channel") failed = error_of(query.channel_videos("UCgone"));
        if (outcome == "playlist") failed = error_of(query.playlist("PLgone"));
        if (outcome == "video") failed = error_of(query.video_details("gone0000001"));
        if (outcome == "trending") failed = error_of(query.trending());
        // Also catches a misspelt call name in the table, which would run none of the calls and
        // leave this empty.
        ASSERT_TRUE(failed);
        if (expected == "InvalidData") {
            // Only the kind is compared, so the wording of the message may change without breaking
            // the test.
            EXPECT_TRUE(failed->debug().starts_with("Extraction(InvalidData(")) << c.outcome << " " << failed->debug();
        } else {
            EXPECT_EQ(failed->debug(), expected);
        }
    }
}

} // namespace
} // namespace skelda
