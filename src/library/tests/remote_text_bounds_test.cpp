/*
 * Checks the limits put on texts that come from outside: bounded_text cuts a single string by code
 * points, and the bound_texts overloads apply a line or a body limit to the text fields of a video
 * or playlist in place.
 */
#include "library/remote_text_bounds.hpp"

#include <gtest/gtest.h>

namespace ambro {
namespace {

TEST(RemoteTextBounds, TextsAreCutAtWholeCodePointsWithAnEllipsis)
{
    struct Case {
        const char* name;
        std::string text;
        std::size_t limit;
        std::string expected;
    };
    // The limit counts code points, and the ellipsis comes on top of it: "abcd" at 3 becomes four
    // characters. Invalid bytes are repaired before counting, so the replacement character takes
    // one of the three places. The literals are split after the escapes because a hex escape would
    // otherwise swallow the letters b, c and d.
    const Case cases[] = {
        {"short", "abc", 3, "abc"},
        {"one over", "abcd", 3, "abc…"},
        {"multi-byte at the cut", "aéb€c", 3, "aéb…"},
        {"more bytes than the limit, fewer code points", "ééé", 3, "ééé"},
        {"invalid bytes repaired, then cut",
         "a\xff"
         "bcd",
         3,
         "a\xef\xbf\xbd"
         "b…"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(bounded_text(item.text, item.limit), item.expected);
    }
}

TEST(RemoteTextBounds, EveryRemoteFieldOfARecordIsBounded)
{
    // Single-byte letters make bytes and code points equal, so substr below cuts at the same place
    // as the code under test.
    const std::string line(max_line_code_points + 5, 'l');
    const std::string body(max_body_code_points + 5, 'b');
    const std::string cut_line = line.substr(0, max_line_code_points) + "…";
    const std::string cut_body = body.substr(0, max_body_code_points) + "…";
    Video video;
    video.title = line;
    video.dearrow_title = line;
    video.channel_name = line;
    video.description = body;
    video.comments.push_back(Comment{line, "L", body, 0, line, false, false, 0});
    bound_texts(video);
    EXPECT_EQ(video.title, cut_line);
    EXPECT_EQ(video.dearrow_title, cut_line);
    EXPECT_EQ(video.channel_name, cut_line);
    EXPECT_EQ(video.description, cut_body);
    EXPECT_EQ(video.comments[0].author, cut_line);
    EXPECT_EQ(video.comments[0].text, cut_body);
    EXPECT_EQ(video.comments[0].time_ago, cut_line);
    Playlist playlist;
    playlist.title = line;
    playlist.channel_name = line;
    bound_texts(playlist);
    EXPECT_EQ(playlist.title, cut_line);
    EXPECT_EQ(playlist.channel_name, cut_line);
}

} // namespace
} // namespace ambro
