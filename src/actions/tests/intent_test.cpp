/*
 * Pins the titles action_title gives to intents: for navigation, five routes have wording of their
 * own and the other five listed share "Open view".
 */
#include "actions/intent.hpp"

#include <gtest/gtest.h>

namespace ambro {
namespace {

TEST(IntentTest, NavigateTitlesDependOnTheRoute)
{
    const std::vector<std::pair<ViewRoute, std::string_view>> cases = {
        {route::Home{}, "Open Home"},
        {route::Trending{}, "Open Trending"},
        {route::Subscriptions{}, "Open subscriptions"},
        {route::History{}, "Open watch history"},
        {route::Settings{}, "Open settings"},
        {route::Queue{}, "Open view"},
        {route::Watch{"v"}, "Open view"},
        {route::Channel{"c"}, "Open view"},
        {route::Playlist{"p"}, "Open view"},
        {route::Search{"q"}, "Open view"},
    };
    for (const auto& [target, title] : cases) {
        // The route's name is printed with a failure, since five cases expect the same title and
        // the title alone would not tell which of them broke.
        EXPECT_EQ(action_title(intent::Navigate{target}), title) << name_of(target);
    }
}

TEST(IntentTest, OtherTitles)
{
    EXPECT_EQ(action_title(intent::OpenVideo{"v"}), "Open video");
    EXPECT_EQ(action_title(intent::OpenChannel{"c"}), "Open creator");
    EXPECT_EQ(action_title(intent::CycleSponsorMode{SponsorCategory::Intro}), "Change segment handling");
    EXPECT_EQ(action_title(intent::OpenPalette{}), "Search Ambro actions");
    EXPECT_EQ(action_title(intent::RevokeDevice{"peer"}), "Revoke device access");
}

} // namespace
} // namespace ambro
