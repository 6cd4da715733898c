// Whole frames without a window: sync, rebuild when dirty, lay out, draw and render, over the
// real library document, the synthesized engine and injected device-sync snapshots.
#include "app_harness.hpp"

#include <kesto_ui/widgets/flex.hpp>
#include <kesto_ui/widgets/text.hpp>

#include <gtest/gtest.h>

#include <algorithm>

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
    // Reading the flag also clears it. It is down here because the second frame has already done
    // its rebuild, so the true value after the pull comes from the pull alone.
    EXPECT_FALSE(app.take_structure_dirty());

    harness.pull({{}, {"pulled1", "pulled2"}, std::nullopt, {}});
    harness.sync(app);
    EXPECT_TRUE(app.take_structure_dirty());
    EXPECT_EQ(app.model().history.video_ids, (std::vector<std::string>{"pulled1", "pulled2"}));
}

TEST(AppFrames, IdleFramesReadTheHistoryStoreOnlyAfterItChanged)
{
    Harness harness;
    AmbroApp app = harness.live_app();
    std::vector<std::string> pulled;
    for (int i = 0; i < 300; ++i) pulled.push_back("pulled" + std::to_string(i));
    harness.pull({{}, pulled, std::nullopt, {}});
    harness.sync(app);
    // The decode count after the first pull is the baseline: twenty idle syncs must leave it
    // unchanged and the next pull must add exactly one, so the store is decoded on change and not
    // once per frame.
    const std::size_t after_pull = app.history().decodes();
    EXPECT_EQ(app.model().history.video_ids.size(), history_limit);
    for (int frame = 0; frame < 20; ++frame) harness.sync(app);
    EXPECT_EQ(app.history().decodes(), after_pull);

    harness.clock += 1000;
    harness.pull({{}, {"newest"}, std::nullopt, {}});
    harness.sync(app);
    EXPECT_EQ(app.history().decodes(), after_pull + 1);
    EXPECT_EQ(app.model().history.video_ids.front(), "newest");
}

TEST(AppFrames, NarrowingResetsAHandShownRail)
{
    Harness harness;
    AmbroApp app = harness.app();
    ShotSurface wide(900, 700);
    harness.draw_frame(app, wide);
    app.navigation().set_state(NavState::Shown);
    (void)app.take_structure_dirty();
    // The flag was taken just above, so the one read below comes from this narrower frame. Going
    // from 900 to 700 puts Shown back to Automatic, and the flag is still up after the frame,
    // which leaves the rebuild to the next one.
    ShotSurface narrow(700, 700);
    harness.draw_frame(app, narrow);
    EXPECT_EQ(app.navigation().state(), NavState::Automatic);
    EXPECT_TRUE(app.take_structure_dirty());
}

TEST(AppFrames, AccessibilityNamesTheRoute)
{
    Harness harness;
    struct Case {
        ViewRoute route;
        std::string name;
    };
    // The ids "unknown" and "nobody" stand for a video and a channel the model does not hold, so
    // these two cases pin the generic names; the search route puts its query into the name.
    std::vector<Case> cases{
        {route::Watch{"unknown"}, "Ambro — Video"},     {route::Search{"cats"}, "Ambro — Search results for cats"},
        {route::Queue{}, "Ambro — Shared watch queue"}, {route::Channel{"nobody"}, "Ambro — Creator"},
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
    // The offset is written straight into the entry for "search:a", the key that scroll_key gives
    // for this route, so no wheel events are needed.
    app.navigation().scroll_offset("search:a")->y = 120.0f;
    harness.carry_out(app, intent::Navigate{route::Home{}});
    // Drawing the home page in between replaces the search page's widgets, so the offset has to
    // survive in the navigation state.
    harness.draw_frame(app, shot);
    harness.carry_out(app, intent::Navigate{route::Search{"a"}});
    EXPECT_EQ(app.navigation().scroll_offset(scroll_key(app.model().screen.route))->y, 120.0f);
    harness.carry_out(app, intent::Navigate{route::Search{"b"}});
    EXPECT_EQ(app.navigation().scroll_offset(scroll_key(app.model().screen.route))->y, 0.0f);
}

// Searches depth first, testing a widget before its children, and returns null when no name
// matches. The pointer refers into the widget tree, so it must not be kept across a rebuild.
const kesto_ui::widget::Widget* first_named(const kesto_ui::widget::Widget& widget, std::string_view name)
{
    if (widget.name() == name) return &widget;
    for (const auto& child : widget.children())
        if (const auto* found = first_named(*child, name)) return found;
    return nullptr;
}

// The feeds' sections (heading, creator strip, divider, list heading, cards) stand the page's
// gap apart, as on the channel, playlist and history pages.
TEST(AppFrames, FeedSectionsStandTheirGapApart)
{
    const std::vector<std::pair<ViewRoute, std::size_t>> pages{
        {route::Home{}, 2}, {route::Trending{}, 2}, {route::Subscriptions{}, 5}};
    for (const auto& [route, sections] : pages) {
        SCOPED_TRACE(scroll_key(route));
        Harness harness;
        AmbroApp app = harness.app().with_launch_route(route);
        ShotSurface shot(1280, 800);
        harness.draw_frame(app, shot);
        harness.draw_frame(app, shot);
        const auto* scroll = first_named(app, "Scrollable");
        ASSERT_NE(scroll, nullptr);
        // Walks down through wrappers with a single child to the first widget with several, which
        // holds the sections. A page of one section would be passed through too, and the count
        // below would then fail.
        const kesto_ui::widget::Widget* page = scroll;
        while (page->children().size() == 1) page = page->children()[0].get();
        auto children = page->children();
        ASSERT_EQ(children.size(), sections);
        for (std::size_t i = 1; i < children.size(); ++i)
            EXPECT_DOUBLE_EQ(children[i]->bounds().y0 - children[i - 1]->bounds().y1, 18.0)
                << "after section " << i - 1;
    }
}

// What a row shows: its texts, icons and inputs, and the boxes drawn behind them.
void shown_boxes(const kesto_ui::widget::Widget& widget, std::vector<kesto_ui::Rect>& boxes)
{
    const auto* flex = dynamic_cast<const kesto_ui::widget::flex::Flex*>(&widget);
    // A flex with a surface is drawn as one box around its contents, so its own bounds count and
    // its children are not visited.
    if (flex && flex->surface) {
        boxes.push_back(widget.bounds());
        return;
    }
    // A childless flex shows nothing and just takes up room, so it is left out; other leaves are
    // measured.
    if (widget.children().empty()) {
        if (!flex) boxes.push_back(widget.bounds());
        return;
    }
    for (const auto& child : widget.children()) shown_boxes(*child, boxes);
}

// The device-sync card is a settings card like the others: what each row shows stands the card's
// gap (2) from the dividers around it, with no spacing of its own added.
TEST(AppFrames, DeviceSyncRowsSitTheCardGapFromTheirDividers)
{
    Harness harness;
    AmbroApp app = harness.app().with_viewport_size(1280, 800).with_device_sync_preview();
    ShotSurface shot(1280, 800);
    harness.draw_frame(app, shot);
    harness.draw_frame(app, shot);
    const kesto_ui::widget::Widget* card = nullptr;
    // Looks through the tree with an explicit stack for the widget whose first child is the text
    // "Device sync"; that parent is the card.
    std::vector<const kesto_ui::widget::Widget*> stack{&app};
    while (!stack.empty() && !card) {
        const auto* widget = stack.back();
        stack.pop_back();
        auto children = widget->children();
        const auto* title =
            children.empty() ? nullptr : dynamic_cast<const kesto_ui::widget::text::Text*>(children[0].get());
        if (title && title->content() == "Device sync") card = widget;
        for (const auto& child : children) stack.push_back(child.get());
    }
    ASSERT_NE(card, nullptr);
    // Leaves out the title and the child after it, so that rows stand at even indexes and dividers
    // at odd ones: 6 rows and 5 dividers make 11.
    auto rows = card->children().subspan(2);
    ASSERT_EQ(rows.size(), 11u)
        << "header, key, pairing, a confirmation, the approved heading and a device, with dividers";
    for (std::size_t i = 0; i < rows.size(); i += 2) {
        std::vector<kesto_ui::Rect> boxes;
        shown_boxes(*rows[i], boxes);
        ASSERT_FALSE(boxes.empty()) << "row " << i / 2;
        // Boxes in a row can differ in height, so the gaps are measured from the highest top and
        // the lowest bottom among them.
        double top = std::ranges::min(boxes, {}, &kesto_ui::Rect::y0).y0;
        double bottom = std::ranges::max(boxes, {}, &kesto_ui::Rect::y1).y1;
        if (i > 0) EXPECT_DOUBLE_EQ(top - rows[i - 1]->bounds().y1, 2.0) << "above row " << i / 2;
        if (i + 1 < rows.size()) EXPECT_DOUBLE_EQ(rows[i + 1]->bounds().y0 - bottom, 2.0) << "below row " << i / 2;
    }
}

TEST(AppFrames, DemoPlaybackFramesDraw)
{
    Harness harness;
    AmbroApp app = harness.app().with_viewport_size(1280, 800).with_demo_playback();
    ShotSurface shot(1280, 800);
    for (int i = 0; i < 3; ++i) harness.draw_frame(app, shot);
    EXPECT_TRUE(app.playback().player()->is_playing());
    // A lower bound, because the clip is playing and its position may move on while the three
    // frames are drawn.
    EXPECT_GE(app.model().playback.position, 45.0);
    EXPECT_TRUE(shot.shot.render().has_value());
}

} // namespace
} // namespace ambro::app
