/*
 * Pins how humanize_identifier splits at underscores and capitals, lowers all but the first
 * letter, turns "HTTPServer" into "Http server" and drops outer underscores.
 */
#include "kesto_actions/humanize.hpp"

#include <gtest/gtest.h>

#include <utility>

TEST(Humanize, TurnsIdentifiersIntoLabels)
{
    const std::pair<const char*, const char*> cases[] = {
        {"SetVideoLiked", "Set video liked"},
        {"set_video_liked", "Set video liked"},
        {"LegacyMigrationComplete", "Legacy migration complete"},
        {"HTTPServer", "Http server"},
        {"Clear", "Clear"},
        {"", ""},
        {"__x__", "X"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(kesto_actions::humanize_identifier(input), expected) << input;
}
