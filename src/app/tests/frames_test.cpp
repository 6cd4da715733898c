// Whole frames without a window: sync, rebuild when dirty, lay out, draw and render, over the
// real library document, the synthesized engine and injected device-sync snapshots.
#include "app_harness.hpp"

#include <gtest/gtest.h>

namespace ambro::app {
namespace {

using testing::Harness;
using testing::ShotSurface;

TEST(AppFrames, FirstFrameBuildsAndPulledHistoryRebuilds)
{
    Harness harness;
    AmbroApp app = harness.live_app();
    ShotSurface shot(1280, 800);
    EXPECT_TRUE(app.is_layout_dirty());
    EXPECT_TRUE(app.needs_redraw());
    harness.draw_frame(app, shot);
    ASSERT_EQ(app.children().size(), 1u);
    // The first build saw no size yet; the second frame builds for the wide window.
    harness.draw_frame(app, shot);
    EXPECT_EQ(app.bounds(), (kesto_ui::Rect{0, 0, 1280, 800}));
    EXPECT_TRUE(shot.shot.render().has_value());
    EXPECT_FALSE(app.take_structure_dirty());

    harness.pull({{}, {"pulled1", "pulled2"}, std::nullopt, {}});
    harness.sync(app);
    EXPECT_TRUE(app.take_structure_dirty());
    EXPECT_EQ(app.model().history, (std::vector<std::string>{"pulled1", "pulled2"}));
}

TEST(AppFrames, IdleFramesReadTheHistoryStoreOnlyAfterItChanged)
{
    Harness harness;
    AmbroApp app = harness.live_app();
    std::vector<std::string> pulled;
    for (int i = 0; i < 300; ++i) pulled.push_back("pulled" + std::to_string(i));
    harness.pull({{}, pulled, std::nullopt, {}});
    harness.sync(app);
    const std::size_t after_pull = app.history_decodes();
    EXPECT_EQ(app.model().history.size(), history_limit);
    for (int frame = 0; frame < 20; ++frame) harness.sync(app);
    EXPECT_EQ(app.history_decodes(), after_pull);

    harness.clock += 1000;
    harness.pull({{}, {"newest"}, std::nullopt, {}});
    harness.sync(app);
    EXPECT_EQ(app.history_decodes(), after_pull + 1);
    EXPECT_EQ(app.model().history.front(), "newest");
}

TEST(AppFrames, NarrowingResetsAHandShownRail)
{
    Harness harness;
    AmbroApp app = harness.app();
    ShotSurface wide(900, 700);
    harness.draw_frame(app, wide);
    app.set_nav_state(NavState::Shown);
    (void)app.take_structure_dirty();
    ShotSurface narrow(700, 700);
    harness.draw_frame(app, narrow);
    EXPECT_EQ(app.nav_state(), NavState::Automatic);
    EXPECT_TRUE(app.take_structure_dirty());
}

TEST(AppFrames, AccessibilityNamesTheRoute)
{
    Harness harness;
    struct Case {
        ViewRoute route;
        std::string name;
    };
    std::vector<Case> cases{
        {route::Watch{"unknown"}, "Ambro — Video"},
        {route::Search{"cats"}, "Ambro — Search results for cats"},
        {route::Queue{}, "Ambro — Shared watch queue"},
        {route::Channel{"nobody"}, "Ambro — Creator"},
        {route::History{}, "Ambro — Watch history"},
    };
    for (const auto& c : cases) {
        AmbroApp app = harness.app().with_launch_route(c.route);
        auto node = app.accessibility();
        ASSERT_TRUE(node.has_value());
        EXPECT_EQ(node->name, c.name);
        EXPECT_EQ(node->description, "Privacy-respecting video client; offline");
    }
}

TEST(AppFrames, ScrollPositionsSurviveRebuildsPerKey)
{
    Harness harness;
    AmbroApp app = harness.app().with_launch_route(route::Search{"a"});
    ShotSurface shot(1280, 800);
    harness.draw_frame(app, shot);
    app.scroll_offset("search:a")->y = 120.0f;
    harness.carry_out(app, intent::Navigate{route::Home{}});
    harness.draw_frame(app, shot);
    harness.carry_out(app, intent::Navigate{route::Search{"a"}});
    EXPECT_EQ(app.scroll_offset(scroll_key(app.model().route))->y, 120.0f);
    harness.carry_out(app, intent::Navigate{route::Search{"b"}});
    EXPECT_EQ(app.scroll_offset(scroll_key(app.model().route))->y, 0.0f);
}

TEST(AppFrames, DemoPlaybackFramesDraw)
{
    Harness harness;
    AmbroApp app = harness.app().with_viewport_size(1280, 800).with_demo_playback();
    ShotSurface shot(1280, 800);
    for (int i = 0; i < 3; ++i) harness.draw_frame(app, shot);
    EXPECT_TRUE(app.player()->is_playing());
    EXPECT_GE(app.model().playback_position, 45.0);
    EXPECT_TRUE(shot.shot.render().has_value());
}

} // namespace
} // namespace ambro::app
