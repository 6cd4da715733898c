#include "app_harness.hpp"

#include <kesto_ui/widget/video_player.hpp>

#include <gtest/gtest.h>

namespace ambro::app {
namespace {

using testing::Harness;
using testing::sample_video;

AmbroModel watch_model()
{
    AmbroModel model = empty_model();
    Video a = sample_video("a", "chan", 600);
    a.sponsor = {Segment{SponsorCategory::Sponsor, 10.0, 20.0, 1}};
    model.videos = {a, sample_video("b", "chan", 300)};
    model.related_for = "a";
    model.related = {"b"};
    model.settings.sponsorblock = true;
    model.settings.autoplay = true;
    model.route = route::Watch{"a"};
    return model;
}

TEST(AppPlayback, OneSkipPerSegmentEntry)
{
    Harness harness;
    AmbroApp app = harness.app().with_model(watch_model());
    struct Step {
        double position;
        bool skips;
    };
    std::vector<Step> steps{
        {9.9, false}, {10.0, true},
        // The seek has not landed: the playhead still reads inside the segment.
        {12.0, false}, {20.0, false},
        // A late report from before the seek landed.
        {15.0, false}, {25.0, false},
        // Back before the segment, then into it again: skipped again.
        {5.0, false}, {11.0, true},
    };
    std::size_t notices = 0;
    for (const auto& step : steps) {
        app.model_mut().playback_position = step.position;
        EXPECT_EQ(app.sponsor_skip(), step.skips) << step.position;
        if (step.skips) {
            ++notices;
            EXPECT_DOUBLE_EQ(app.model().playback_position, 20.0);
            EXPECT_EQ(app.model().notices.front(), "Skipped Sponsor (0:10–0:20)");
        }
    }
    EXPECT_EQ(app.model().notices.size(), notices);

    // The user seeks back into the middle of the segment just skipped: skipped again.
    harness.carry_out(app, intent::SeekFraction{15.0 / 600.0});
    EXPECT_DOUBLE_EQ(app.model().playback_position, 20.0);
    EXPECT_EQ(app.model().notices.size(), notices + 1);
}

TEST(AppPlayback, AutoplayAtTheEndOnly)
{
    Harness harness;
    AmbroApp app = harness.app().with_model(watch_model());
    app.model_mut().playback_position = 598.0;
    EXPECT_FALSE(app.autoplay_next());
    app.model_mut().playback_position = 600.0 - 0.001;
    EXPECT_TRUE(app.autoplay_next());
    EXPECT_EQ(app.model().route, ViewRoute(route::Watch{"b"}));

    AmbroModel self_first = watch_model();
    self_first.related = {"a"};
    AmbroApp own = harness.app().with_model(self_first);
    own.model_mut().playback_position = 600.0;
    EXPECT_FALSE(own.autoplay_next());
}

TEST(AppPlayback, StreamEndMovesOnWhateverTheCatalogueDurationSays)
{
    Harness harness;
    AmbroApp app = harness.app().with_model(watch_model()).with_demo_clip_paused("a");
    auto& player = *app.player();
    ASSERT_TRUE(player.engine()->duration_ms().has_value());
    std::int64_t end = *player.engine()->duration_ms();
    ASSERT_LT(end, 600'000) << "the clip is shorter than the catalogue says";
    player.seek(end - 100);
    harness.sync(app);
    EXPECT_EQ(app.model().route, ViewRoute(route::Watch{"b"}));
    EXPECT_EQ(app.model().history.front(), "b");
}

} // namespace
} // namespace ambro::app
