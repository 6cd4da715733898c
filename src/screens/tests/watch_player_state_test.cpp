/*
 * Checks the functions that turn library settings and a video into what the player shows: coloured
 * marks on the timeline, the segment a skip button belongs to, the resolution menu and the
 * player's size. Most are called directly with small hand-made values. The last test passes
 * settings through push_player_state twice on one player, to show that a later build replaces what
 * an earlier one left there.
 */
#include "screens/watch_player_state.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ambro::screens::watch {
namespace {

using kesto_ui::Color;

// Turns the master switch on explicitly, so the tests do not depend on its default.
LibrarySettings sponsorblock_on()
{
    LibrarySettings settings = default_settings();
    settings.sponsorblock = true;
    return settings;
}

Video video_with(std::uint32_t duration, std::vector<Segment> segments)
{
    Video video;
    video.id = "v";
    video.duration = duration;
    video.sponsor = std::move(segments);
    return video;
}

// Marks are fractions of the duration: 50 to 100 of 200 seconds becomes 0.25 to 0.5. They keep the
// order of the stored segments, so the sponsor comes before the intro although the intro starts
// earlier. Both Skip and Show give a mark.
TEST(WatchPlayerStateTest, MarksFollowTheCategoryModesInStoredOrder)
{
    LibrarySettings settings = sponsorblock_on();
    settings.sponsor_categories["sponsor"] = SponsorMode::Skip;
    settings.sponsor_categories["intro"] = SponsorMode::Show;
    settings.sponsor_categories["outro"] = SponsorMode::Disabled;
    Video video = video_with(200, {{SponsorCategory::Sponsor, 50, 100, 1},
                                   {SponsorCategory::Outro, 180, 200, 1},
                                   {SponsorCategory::Intro, 0, 20, 1}});
    auto marks = sponsor_marks(settings, video);
    ASSERT_EQ(marks.size(), 2u) << "the disabled outro gives no mark";
    EXPECT_EQ(marks[0], (SponsorMark{0.25f, 0.5f, Color::rgb8(0x00, 0xD4, 0x00)}));
    EXPECT_EQ(marks[1], (SponsorMark{0.0f, 0.1f, Color::rgb8(0x00, 0xFF, 0xFF)}));

    settings.sponsorblock = false;
    EXPECT_TRUE(sponsor_marks(settings, video).empty());
}

// Dividing by one instead of zero keeps the fractions finite, so 0.25 stays 0.25.
TEST(WatchPlayerStateTest, AZeroDurationCountsAsOneSecond)
{
    auto marks = sponsor_marks(sponsorblock_on(), video_with(0, {{SponsorCategory::Sponsor, 0.25, 0.5, 1}}));
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_FLOAT_EQ(marks[0].start, 0.25f);
    EXPECT_FLOAT_EQ(marks[0].end, 0.5f);
}

// A segment includes its start and excludes its end. At 10 the intro begins; at 25 intro and
// self-promotion overlap and the first stored wins; at 30 the intro is over and self-promotion
// takes over until 40. At 5 the segments there are in Skip or Disabled mode, so no button is due.
TEST(WatchPlayerStateTest, TheSkipButtonBelongsToTheFirstShownSegmentHoldingThePosition)
{
    LibrarySettings settings = sponsorblock_on();
    settings.sponsor_categories["sponsor"] = SponsorMode::Skip;
    settings.sponsor_categories["intro"] = SponsorMode::Show;
    settings.sponsor_categories["selfpromo"] = SponsorMode::Show;
    settings.sponsor_categories["outro"] = SponsorMode::Disabled;
    Video video = video_with(100, {{SponsorCategory::Sponsor, 0, 50, 1},
                                   {SponsorCategory::Outro, 0, 50, 1},
                                   {SponsorCategory::Intro, 10, 30, 1},
                                   {SponsorCategory::SelfPromo, 20, 40, 1}});
    struct Case {
        double position;
        const Segment* expected;
    };
    // The expected values are addresses inside video.sponsor, so the result must point at the
    // stored segment and not at a copy. Changing that vector would invalidate them.
    for (const Case& c : {Case{5, nullptr}, Case{10, &video.sponsor[2]}, Case{25, &video.sponsor[2]},
                          Case{29.999, &video.sponsor[2]}, Case{30, &video.sponsor[3]}, Case{40, nullptr}}) {
        EXPECT_EQ(active_skip_segment(settings, video, c.position), c.expected) << "position " << c.position;
    }
    settings.sponsorblock = false;
    EXPECT_EQ(active_skip_segment(settings, video, 25), nullptr) << "the master switch disables every category";
}

TEST(WatchPlayerStateTest, ResolutionMenuSelectsThePreferredQuality)
{
    struct Case {
        std::string preferred;
        std::size_t index;
    };
    // The match is exact and case-sensitive: "720P" is not "720p" and falls back to the first
    // option, as "4k" does.
    for (const Case& c : {Case{"1080p", 0}, Case{"720p", 1}, Case{"480p", 2}, Case{"auto", 3}, Case{"4k", 0},
                          Case{"", 0}, Case{"720P", 0}}) {
        LibrarySettings settings = default_settings();
        settings.preferred_quality = c.preferred;
        PlayerSetting setting = resolution_setting(settings);
        EXPECT_EQ(setting.selected, c.index) << c.preferred;
        EXPECT_EQ(setting.key, "resolution");
        EXPECT_EQ(setting.title, "Resolution");
        EXPECT_EQ(setting.options, (std::vector<std::string>{"1080p", "720p", "480p", "auto"}));
    }
}

TEST(WatchPlayerStateTest, PlayerBoxIsSixteenByNineWithinWidthAndViewport)
{
    struct Case {
        double width;
        double viewport_height;
        float expected_width;
    };
    // The height is limited to 65% of the viewport: 600 allows 390, which gives a width of about
    // 693.3. At 500 by 800 the width is the tighter limit. Zero and negative widths become 1.
    for (const Case& c : {Case{1194, 600, 600 * 0.65f * 16 / 9}, Case{500, 800, 500}, Case{0, 800, 1},
                          Case{-20, 800, 1}, Case{1194, 1, 0.65f * 16 / 9}}) {
        PlayerBox box = player_box(c.width, c.viewport_height);
        EXPECT_NEAR(box.width, c.expected_width, 0.01) << c.width << " x " << c.viewport_height;
        // The height has a floor of 1 too: for a viewport of 1 the ratio alone would give 0.65.
        EXPECT_NEAR(box.height, std::max(c.expected_width * 9 / 16, 1.0f), 0.01);
    }
}

TEST(WatchPlayerStateTest, EveryBuildReplacesThePlayersMarksAndMenu)
{
    kesto_ui::widget::video_player::VideoPlayer player;
    LibrarySettings settings = sponsorblock_on();
    settings.preferred_quality = "480p";
    EXPECT_TRUE(push_player_state(player, settings, video_with(100, {{SponsorCategory::Sponsor, 0, 50, 1}})));
    settings.sponsorblock = false;
    // The result tells whether the player has marks after the push. Turning SponsorBlock off must
    // also clear the marks left by the first push.
    EXPECT_FALSE(push_player_state(player, settings, video_with(100, {{SponsorCategory::Sponsor, 0, 50, 1}})));
    EXPECT_TRUE(player.sponsor_marks().empty());
    ASSERT_EQ(player.settings().size(), 1u) << "the menu is replaced, not added again";
    EXPECT_EQ(player.settings()[0].selected, 2u);
}

} // namespace
} // namespace ambro::screens::watch
