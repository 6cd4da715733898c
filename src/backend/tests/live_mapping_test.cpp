#include "backend/live/live_mapping.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ambro::backend::live {
namespace {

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
    const Case cases[] = {
        {"three lower words", "TL"},
        {"  Mira   codes  ", "MC"},
        {"Unknown", "U"},
        {"", "?"},
        {" \t\u3000", "?"},
        {"\xC3\xA9lodie b\xC3\xA9", "\xC3\xA9" "B"},
        {"@handle", "@"},
    };
    for (const auto& c : cases) EXPECT_EQ(comment_initials(c.author), c.expected) << c.author;
}

TEST(LiveMapping, BestImageIsTheLargestAndAbsolute)
{
    EXPECT_EQ(absolute_thumbnail_url(std::vector<Image>{}), "");
    EXPECT_EQ(absolute_thumbnail_url(std::vector<Image>{{"//a/1", 48, 48}, {"//a/2", 176, 176}, {"//a/3", 88, 88}}),
              "https://a/2");
    // Equal areas: the later image wins; a large size cannot overflow the area.
    EXPECT_EQ(absolute_thumbnail_url(std::vector<Image>{{"https://a/1", 20, 10}, {"http://a/2", 10, 20}}), "http://a/2");
    EXPECT_EQ(absolute_thumbnail_url(
                  std::vector<Image>{{"big", 4294967295u, 4294967295u}, {"small", 1, 1}}),
              "big");
}

} // namespace
} // namespace ambro::backend::live
