// Replies built the way the service sends them (compact, every block a real reply carries around
// the read fields, at real sizes; the decode benchmarks use the same ones), read through the
// client: each page's facts must come out as the generator put them in.

#include "harness.hpp"

#include "served_replies/browse.hpp"
#include "served_replies/comments.hpp"
#include "served_replies/search.hpp"
#include "served_replies/watch.hpp"

#include <gtest/gtest.h>

namespace skelda {
namespace {

using loopback::Reply;
using testing::Harness;

// Converts a minutes:seconds length to seconds, splitting at the first colon: "12:34" gives 12 *
// 60 + 34 = 754. Lengths with an hours part don't fit this form.
std::uint32_t seconds_of(const served_replies::VideoFacts& v)
{
    auto colon = v.length.find(':');
    return static_cast<std::uint32_t>(std::stoul(v.length.substr(0, colon)) * 60 +
                                      std::stoul(v.length.substr(colon + 1)));
}

// Keeps only the digits and reads them as one number, so "1,234 views" gives 1234. The text has to
// hold an exact count: a rounded "1.2K" would give 12, and text without digits makes stoull throw.
std::uint64_t views_of(const served_replies::VideoFacts& v)
{
    std::string digits;
    for (char c : v.views) {
        if (c >= '0' && c <= '9') digits += c;
    }
    return std::stoull(digits);
}

// The facts every video tile shows. Related lockups name their channel without a link: no id.
void expect_video(const model::VideoItem& item, const served_replies::VideoFacts& v, bool channel_linked = true)
{
    // Adds the id to any failure below, which tells the tiles apart when this runs in a loop.
    SCOPED_TRACE(v.id);
    EXPECT_EQ(item.id, v.id);
    EXPECT_EQ(item.name, v.title);
    EXPECT_EQ(item.length, seconds_of(v));
    EXPECT_EQ(item.publish_date_txt, v.published);
    // A fatal failure leaves only this helper, not the test that called it, so callers that go on
    // to use the channel have to check it again.
    ASSERT_TRUE(item.channel);
    EXPECT_EQ(item.channel->name, v.channel);
    EXPECT_EQ(item.channel->id, channel_linked ? v.channel_id : "");
    EXPECT_FALSE(item.thumbnail.empty());
}

TEST(ServedReplies, SearchPage)
{
    Harness h(0);
    // The 20 entries are one channel, one playlist, one shelf and 17 videos. The shelf is
    // flattened into its eight shorts, which gives 19 + 8 = 27 items.
    h.server.route("/web/youtubei/v1/search", Reply::text(200, served_replies::served_search(20)));
    auto found = h.build().query().search("rust tutorial");
    ASSERT_TRUE(found) << found.error().text();
    // A channel, a playlist, a shelf of eight shorts and 17 videos.
    const auto& items = found->items.items;
    ASSERT_EQ(items.size(), 27u);
    std::size_t shorts = 0;
    std::size_t videos = 0;
    for (const auto& item : items) {
        // The channel entry is built from the facts of index 0, so those are what it is compared
        // with.
        if (const auto* channel = std::get_if<model::ChannelItem>(&item.value)) {
            auto v = served_replies::search_video_facts(0);
            EXPECT_EQ(channel->id, v.channel_id);
            EXPECT_EQ(channel->name, v.channel);
            EXPECT_EQ(channel->handle, "@" + v.handle);
            EXPECT_EQ(channel->subscriber_count, 98'700u);
            EXPECT_EQ(channel->avatar.size(), 2u);
            EXPECT_EQ(channel->verification, model::Verification::Verified);
        } else if (const auto* playlist = std::get_if<model::PlaylistItem>(&item.value)) {
            // The playlist stands at index 6. Its id is the prefix followed by 6 padded with zeros
            // to 29 digits.
            EXPECT_EQ(playlist->id, fmt::format("PLmix{:029}", 6));
            EXPECT_EQ(playlist->name, "Mix 6");
            EXPECT_EQ(playlist->video_count, 8u);
            ASSERT_TRUE(playlist->channel);
            EXPECT_EQ(playlist->channel->id, served_replies::search_video_facts(6).channel_id);
        } else {
            const auto& video = std::get<model::VideoItem>(item.value);
            if (video.is_short) {
                // The shorts counter doubles as the expected position: ids run from short000080 to
                // short000087, so a short that is missing or out of order fails here.
                EXPECT_EQ(video.id, fmt::format("short{:06}", 80 + shorts));
                EXPECT_EQ(video.name, fmt::format("Short number {}", 80 + shorts));
                EXPECT_FALSE(video.thumbnail.empty());
                ++shorts;
                // Shorts have no entry in the video facts, so they must not reach the lookup
                // below.
                continue;
            }
            // Recovers the index from the id by dropping its three-character prefix: "vid00000007"
            // gives 7, as stoi reads the leading zeros as decimal. The facts can then be looked up
            // whatever the position in the list.
            int i = std::stoi(video.id.substr(3));
            auto v = served_replies::search_video_facts(i);
            expect_video(video, v);
            EXPECT_EQ(video.view_count, views_of(v));
            // Repeated from expect_video, whose own assertion can't stop this test before the
            // channel is dereferenced.
            ASSERT_TRUE(video.channel);
            ASSERT_EQ(video.channel->avatar.size(), 1u);
            EXPECT_EQ(video.channel->avatar[0].url, served_replies::avatar_url(v, 68));
            EXPECT_EQ(video.channel->verification, model::Verification::Verified);
            ++videos;
        }
    }
    // The loop accepts items of any kind, so these totals make sure that the expected numbers of
    // shorts and videos were really checked.
    EXPECT_EQ(shorts, 8u);
    EXPECT_EQ(videos, 17u);
}

TEST(ServedReplies, WatchPage)
{
    Harness h(0);
    // The same endpoint serves the watch page and the comments page; the canned reply decides
    // which one is read.
    h.server.route("/web/youtubei/v1/next", Reply::text(200, served_replies::served_watch(3)));
    auto details = h.build().query().video_details("vid00000001");
    ASSERT_TRUE(details) << details.error().text();
    EXPECT_EQ(details->name, "Borrowing, explained: the rules and why they hold");
    EXPECT_EQ(details->view_count, 1'234'567u);
    EXPECT_EQ(details->like_count, 48'213u);
    EXPECT_EQ(details->publish_date_txt, "Mar 3, 2024");
    EXPECT_EQ(details->channel.id, "UCferris000000000000000");
    EXPECT_EQ(details->channel.name, "Ferris Talks");
    EXPECT_EQ(details->channel.subscriber_count, 98'700u);
    EXPECT_EQ(details->channel.avatar.size(), 3u);
    EXPECT_EQ(details->channel.verification, model::Verification::Verified);
    // The description is rich text, so it is rendered to plain text first. Looking for a late
    // paragraph shows that the text was not cut short and that the link in it came out whole.
    EXPECT_NE(model::to_plaintext_yt_host(details->description, "https://www.example.test")
                  .find("Paragraph 7 of the description, with a link https://example.test/notes/7"),
              std::string::npos);
    // Stops the test before the loop could index past the end.
    ASSERT_EQ(details->recommended.items.size(), 3u);
    // Passes false because these tiles give the channel's name without a link.
    for (int i = 0; i < 3; ++i) expect_video(details->recommended.items[i], served_replies::related_facts(i), false);
    EXPECT_TRUE(details->recommended.ctoken);
    // The entry point's count is rounded ("3.1K"); the comments page gives the exact one.
    EXPECT_EQ(details->top_comments.count, 3'100u);
    EXPECT_TRUE(details->top_comments.ctoken);
    // The value must stay unset rather than become false.
    EXPECT_EQ(details->comments_turned_off, std::nullopt);
}

TEST(ServedReplies, CommentsPage)
{
    Harness h(0);
    h.server.route("/web/youtubei/v1/next", Reply::text(200, served_replies::served_comments(3)));
    // The route answers by path alone, so the token only has to be passed on; no visitor data is
    // given.
    auto page = h.build().query().video_comments("Eg0SC3ZpZDAwMDAwMDAx", std::nullopt);
    ASSERT_TRUE(page) << page.error().text();
    // The total for the whole thread, not the number of comments on this page, which is three.
    EXPECT_EQ(page->count, 21'051u);
    EXPECT_TRUE(page->ctoken);
    ASSERT_EQ(page->items.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        auto c = served_replies::comment_facts(i);
        const auto& comment = page->items[i];
        SCOPED_TRACE(c.id);
        EXPECT_EQ(comment.id, c.id);
        // Comment text is rich text as well, and rendering it must give back exactly the
        // generator's string.
        EXPECT_EQ(model::to_plaintext_yt_host(comment.text, "https://www.example.test"), c.text);
        ASSERT_TRUE(comment.author);
        EXPECT_EQ(comment.author->name, c.author);
        EXPECT_EQ(comment.author->id, c.author_id);
        EXPECT_FALSE(comment.author->avatar.empty());
        EXPECT_EQ(comment.publish_date_txt, c.published);
        // stoul stops at the first character that isn't a digit, so the facts need plain counts:
        // "1,234" would be read as 1.
        EXPECT_EQ(comment.like_count, std::stoul(c.likes));
        EXPECT_EQ(comment.reply_count, std::stoul(c.replies));
        // Among the indices 0, 1 and 2 only 0 is divisible by 13, so the first comment must be
        // hearted and the other two not.
        EXPECT_EQ(comment.hearted, i % 13 == 0);
    }
}

TEST(ServedReplies, ChannelVideoTab)
{
    Harness h(0);
    // Channel and playlist pages come from the same endpoint, so each of the two tests sets its
    // own reply on its own server.
    h.server.route("/web/youtubei/v1/browse", Reply::text(200, served_replies::served_channel(3)));
    auto page = h.build().query().channel_videos("UCferris000000000000000");
    ASSERT_TRUE(page) << page.error().text();
    EXPECT_EQ(page->id, "UCferris000000000000000");
    EXPECT_EQ(page->name, "Ferris Talks");
    EXPECT_EQ(page->handle, "@ferristalks");
    EXPECT_EQ(page->subscriber_count, 98'700u);
    EXPECT_EQ(page->avatar.size(), 3u);
    EXPECT_EQ(page->banner.size(), 3u);
    EXPECT_EQ(page->verification, model::Verification::Verified);
    EXPECT_EQ(page->tags.size(), 3u);
    ASSERT_EQ(page->content.items.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        auto v = served_replies::upload_facts(i);
        // Uses the default for channel_linked, so uploads must carry the channel's id as well as
        // its name.
        expect_video(page->content.items[i], v);
        EXPECT_EQ(page->content.items[i].view_count, views_of(v));
    }
    // Three uploads are only the first page, and the token is what leads to the next.
    EXPECT_TRUE(page->content.ctoken);
}

TEST(ServedReplies, PlaylistPage)
{
    Harness h(0);
    h.server.route("/web/youtubei/v1/browse", Reply::text(200, served_replies::served_playlist(3)));
    auto playlist = h.build().query().playlist("PLrust");
    ASSERT_TRUE(playlist) << playlist.error().text();
    EXPECT_EQ(playlist->name, "Rust from scratch");
    // The playlist's full length, which is independent of the three videos on this page.
    EXPECT_EQ(playlist->video_count, 412u);
    ASSERT_TRUE(playlist->channel);
    EXPECT_EQ(playlist->channel->name, "Ferris Talks");
    EXPECT_EQ(playlist->channel->id, "UCferris000000000000000");
    EXPECT_FALSE(playlist->thumbnail.empty());
    ASSERT_EQ(playlist->videos.items.size(), 3u);
    // As on the channel page, the tiles must come out in the generator's order and with a linked
    // channel.
    for (int i = 0; i < 3; ++i) expect_video(playlist->videos.items[i], served_replies::playlist_item_facts(i));
    EXPECT_TRUE(playlist->videos.ctoken);
}

} // namespace
} // namespace skelda
