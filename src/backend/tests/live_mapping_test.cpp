/*
 * Checks the mapping step alone, without a server: comment initials, the choice of an image, watch
 * details and the move of service images to another origin. Inputs are built by hand, several as
 * tables of a value and its expected result, and passed straight to the mapping functions.
 */
#include "backend/live/item_mapping.hpp"
#include "backend/live/live_mapping.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ambro::backend::live {
namespace {

// The image helpers accept this local type, so they depend on its member names and not on a
// library class. A size left out counts as 0.
struct Image {
    std::string url;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

TEST(LiveMapping, CommentInitials)
{
    struct Case {
        std::string_view author;
        std::string expected;
    };
    // Whitespace runs split words, the ideographic space U+3000 among them, and a third word is
    // ignored. In the accented case the b becomes B while the two-byte letter stays as it is; its
    // expected text is split into two literals because \xA9B would be read as one longer hex
    // escape.
    const Case cases[] = {
        {"three lower words", "TL"},
        {"  Mira   codes  ", "MC"},
        {"Unknown", "U"},
        {"", "?"},
        {" \t\u3000", "?"},
        {"\xC3\xA9lodie b\xC3\xA9", "\xC3\xA9"
                                    "B"},
        {"@handle", "@"},
    };
    for (const auto& c : cases) EXPECT_EQ(comment_initials(c.author), c.expected) << c.author;
}

TEST(LiveMapping, BestImageIsTheLargestAndAbsolute)
{
    EXPECT_EQ(absolute_thumbnail_url(std::vector<Image>{}), "");
    // The areas are 2304, 30976 and 7744, so the middle image wins.
    EXPECT_EQ(absolute_thumbnail_url(std::vector<Image>{{"//a/1", 48, 48}, {"//a/2", 176, 176}, {"//a/3", 88, 88}}),
              "https://a/2");
    // Equal areas: the later image wins; a large size cannot overflow the area.
    EXPECT_EQ(absolute_thumbnail_url(std::vector<Image>{{"https://a/1", 20, 10}, {"http://a/2", 10, 20}}),
              "http://a/2");
    // In 32 bits the area 4294967295 * 4294967295 would wrap to 1, tie with the 1 by 1 image and
    // lose to it as the later one.
    EXPECT_EQ(absolute_thumbnail_url(std::vector<Image>{{"big", 4294967295u, 4294967295u}, {"small", 1, 1}}), "big");
}

TEST(LiveMapping, WatchDetailsKeepTheStatesTheReplyStates)
{
    // One record is changed step by step through three states, so a field set earlier stays until
    // it is reset.
    skelda::model::VideoDetails details;
    details.id = "vid00000001";
    details.is_live = true;
    details.view_count = 10'226;
    details.live_viewers_text = "10,226 watching now";
    details.top_comments.count = 21'051;
    Video live = map_video_details(details, ServiceEndpoints{});
    EXPECT_EQ(live.watching_text, "10,226 watching now");
    // No like count was set, and that absence is what marks the likes as hidden.
    EXPECT_TRUE(live.likes_hidden);
    EXPECT_EQ(live.comment_count, 21'051u);

    details.is_live = false;
    details.live_viewers_text.reset();
    details.like_count = 1024;
    details.top_comments.count.reset();
    Video recorded = map_video_details(details, ServiceEndpoints{});
    EXPECT_EQ(recorded.watching_text, std::nullopt);
    EXPECT_FALSE(recorded.likes_hidden);
    EXPECT_EQ(recorded.likes, 1024u);
    EXPECT_EQ(recorded.comment_count, std::nullopt);
    EXPECT_EQ(recorded.comments_turned_off, std::nullopt);

    details.comments_turned_off = "Comments are turned off.";
    Video closed = map_video_details(details, ServiceEndpoints{});
    EXPECT_EQ(closed.comments_turned_off, "Comments are turned off.");
    EXPECT_EQ(closed.comment_count, std::nullopt);
}

// Channel avatars live on other hosts than video thumbnails; both follow the image origin.
TEST(LiveMapping, ServiceImagesFollowTheImageOrigin)
{
    ServiceEndpoints moved;
    // The path in this origin must stay in front of the image's own path.
    moved.image_origin = "http://127.0.0.1:8080/img";
    struct Case {
        const char* url;
        const char* on_moved;
    };
    // Only the origin is swapped and the path is kept. The host must match in full:
    // yt3.ggpht.com.evil.test merely begins with a service host and is left alone.
    const Case cases[] = {
        {"https://yt3.ggpht.com/abc=s88-c-k", "http://127.0.0.1:8080/img/abc=s88-c-k"},
        {"https://yt3.googleusercontent.com/abc=s176", "http://127.0.0.1:8080/img/abc=s176"},
        {"https://i.ytimg.com/vi/vid00000001/hqdefault.jpg", "http://127.0.0.1:8080/img/vi/vid00000001/hqdefault.jpg"},
        {"https://i9.ytimg.com/s_p/x.jpg", "http://127.0.0.1:8080/img/s_p/x.jpg"},
        {"https://yt3.ggpht.com.evil.test/abc", "https://yt3.ggpht.com.evil.test/abc"},
        {"https://own.example.test/a.jpg", "https://own.example.test/a.jpg"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(on_image_origin(c.url, moved), c.on_moved) << c.url;
        EXPECT_EQ(on_image_origin(c.url, ServiceEndpoints{}), c.url) << "the service's own origin keeps " << c.url;
    }
    EXPECT_EQ(image_url(std::vector<Image>{{"//yt3.ggpht.com/a=s48"}, {"//yt3.ggpht.com/a=s88"}}, moved),
              "http://127.0.0.1:8080/img/a=s88")
        << "avatars without sizes: the last";
}

} // namespace
} // namespace ambro::backend::live
