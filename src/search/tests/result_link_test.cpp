/*
 * Checks that links and their targets convert both ways without change, and that text outside the
 * two known forms is rejected.
 */
#include "search/result_link.hpp"

#include <gtest/gtest.h>

namespace ambro {
namespace {

TEST(ResultLink, WrittenLinksReadBackAsTheirTarget)
{
    struct Case {
        ResultLink target;
        std::string_view link;
    };
    const Case cases[] = {
        {result_link::Watch{"dQw4w9WgXcQ"}, "ambro://watch/dQw4w9WgXcQ"},
        {result_link::Channel{"UC0"}, "ambro://channel/UC0"},
        // Ids are carried as they are, even ones no page opens: the page judges them.
        {result_link::Watch{""}, "ambro://watch/"},
        {result_link::Watch{"a b/c?d"}, "ambro://watch/a b/c?d"},
        {result_link::Channel{"@handle"}, "ambro://channel/@handle"},
    };
    // Each case is tested in both directions, so a change to a prefix fails even if writing and
    // reading still agree.
    for (const auto& c : cases) {
        EXPECT_EQ(write_result_link(c.target), c.link);
        EXPECT_EQ(parse_result_link(c.link), std::optional(c.target)) << c.link;
    }
}

TEST(ResultLink, OtherTextNamesNothing)
{
    // The prefix must match exactly: a lacking final slash, another kind, capital letters or a
    // leading space each make the text name nothing.
    for (std::string_view text : {"", "ambro://", "ambro://watch", "ambro://playlist/PL1", "https://host/watch?v=x",
                                  "AMBRO://watch/x", " ambro://watch/x"})
        EXPECT_EQ(parse_result_link(text), std::nullopt) << text;
}

} // namespace
} // namespace ambro
