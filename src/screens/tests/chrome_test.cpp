/*
 * Builds the navigation rail and the top bar from the sample catalogue and checks their ids,
 * selection, accessible names and bounds. Tests about structure read the returned widget directly,
 * while tests about geometry first move it into a ScreenFrame with show and then read it back
 * through frame.root(). Activating a control leaves an intent in the pending invocations object
 * handed to the bar, and the test drains that object to see what was asked for. The last test puts
 * rail, bar and Home together and compares ids, names and rounded rectangles with a fixed table.
 */
#include "screen_frame.hpp"

#include "screens/chrome.hpp"
#include "screens/screens.hpp"

#include "library/sample.hpp"

#include <base/unicode.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace ambro::screens {
namespace {

using kesto_ui::widget::Widget;
using testing::find_all;
using testing::find_by_id;
using testing::find_named;
using testing::ScreenFrame;
using testing::texts_of;

TextCell new_text_cell() { return std::make_shared<kesto_ui::state::LocalState<std::string>>(std::string()); }

// Takes a set surface as the sign of selection, so it works on a rail that was never laid out. The
// cast holds only while widgets with a "nav_" id are Flex; an item of another type under that
// prefix would make it undefined.
std::vector<std::string> selected_items(const Flex& rail)
{
    std::vector<std::string> out;
    for (const Widget* w : find_all(rail, [](const Widget& w) { return w.id() && w.id()->starts_with("nav_"); })) {
        if (static_cast<const Flex*>(w)->surface) out.emplace_back(*w->id());
    }
    return out;
}

TEST(NavRail, SelectsTheItemOfTheCurrentRoute)
{
    // Watch, Channel, Playlist and Search have no item in the rail, so they expect an empty list:
    // nothing stays highlighted from another page.
    const std::pair<ViewRoute, std::vector<std::string>> cases[] = {
        {route::Home{}, {"nav_home"}},   {route::Trending{}, {"nav_trending"}}, {route::Subscriptions{}, {"nav_subs"}},
        {route::Queue{}, {"nav_queue"}}, {route::History{}, {"nav_history"}},   {route::Settings{}, {"nav_settings"}},
        {route::Watch{"vid_donut"}, {}}, {route::Channel{"ch_farlight"}, {}},   {route::Playlist{"pl"}, {}},
        {route::Search{"music"}, {}},
    };
    ScreenFrame frame;
    for (const auto& [route, expected] : cases) {
        AmbroModel model = sample_catalogue();
        model.screen.route = route;
        // The rail is a temporary that dies at the end of this statement, which is why
        // selected_items returns copied strings and not views into the widgets.
        EXPECT_EQ(selected_items(nav_rail(model.screen, frame.context(), 86)), expected) << name_of(route);
    }
}

TEST(NavRail, LabelsBesideIconsOnlyAbove86)
{
    AmbroModel model = sample_catalogue();
    ScreenFrame frame;
    // The two widths sit on either side of the threshold: 86 still gives icons above labels
    // without the "Ambro" wordmark, and 87 gives rows with it.
    for (double width : {86.0, 87.0}) {
        bool expanded = width > 86;
        Flex rail = nav_rail(model.screen, frame.context(), width);
        auto texts = texts_of(rail);
        EXPECT_EQ(std::ranges::count(texts, "Ambro"), expanded ? 1 : 0) << width;
        const auto* home = static_cast<const Flex*>(find_by_id(rail, "nav_home"));
        ASSERT_NE(home, nullptr);
        EXPECT_EQ(home->direction,
                  expanded ? kesto_ui::widget::flex::Direction::Row : kesto_ui::widget::flex::Direction::Column);
    }
}

TEST(NavRail, ItemsAreNamedBoundControlsAndSettingsSitsAtTheBottom)
{
    AmbroModel model = sample_catalogue();
    ScreenFrame frame;
    Flex rail = nav_rail(model.screen, frame.context(), 86);
    // The rail is moved into the frame here, so the local variable must not be read afterwards;
    // the laid-out tree is reached through frame.root().
    ASSERT_TRUE(frame.show(std::move(rail)));
    const Widget& laid = frame.root();
    const auto& children = laid.children();
    EXPECT_EQ(children.back()->id(), std::optional<std::string_view>("nav_settings"));
    // The child before Settings has grow 1 and takes the free height, which pushes Settings to the
    // bottom edge. Without it the item would follow directly after the others.
    EXPECT_EQ(static_cast<const Flex*>(children[children.size() - 2].get())->grow, 1) << "the spacer before it";
    // The frame is 800 high and the rail keeps 14 below the last item, so its bottom edge is
    // expected at 786, within half a unit.
    EXPECT_NEAR(children.back()->bounds().y1, 800 - 14, 0.5);

    for (const NavDestination& d : nav_destinations()) {
        // Item ids follow from the labels: "Subs" lowers to "nav_subs". Changing a label therefore
        // changes the id that this lookup, and the route table above, expect.
        const Widget* item = find_by_id(laid, std::string("nav_") + base::unicode::to_lower(d.label));
        ASSERT_NE(item, nullptr) << d.label;
        EXPECT_TRUE(item->is_focusable());
        EXPECT_EQ(item->accessibility()->name, std::optional<std::string>(d.label));
        EXPECT_TRUE(static_cast<const Flex*>(item)->emitter().has_value()) << d.label;
        // With a rail of 86 and 8 of padding the right edge may reach 78, plus half a unit of
        // tolerance.
        EXPECT_LE(item->bounds().x1, 86 - 8 + 0.5) << "items stay inside the rail's padding";
    }
}

TEST(TopBar, BackButtonStatusPillAndCompactSearch)
{
    // An empty pill list means that neither pill text may appear; the other flags say which
    // controls the bar must contain.
    struct Case {
        std::string name;
        ServiceStatus status;
        bool can_go_back;
        bool compact;
        std::vector<std::string> pill;
        bool back;
    };
    // The wording of the status picks the pill. "Connecting to the service" and "reconnecting"
    // both give "Connecting…", while "sample data" gives "Offline". The compact case has that same
    // "sample data" status yet expects no pill, so the compact layout drops it.
    const Case cases[] = {
        {"live", {"live data", true}, false, false, {}, false},
        {"connecting", {"Connecting to the service", false}, true, false, {"Connecting\u2026"}, true},
        {"reconnecting", {"reconnecting", false}, false, false, {"Connecting\u2026"}, false},
        {"sample", {"sample data", false}, false, false, {"Offline"}, false},
        {"compact", {"sample data", false}, true, true, {}, true},
    };
    for (const Case& c : cases) {
        ScreenFrame frame;
        AmbroModel model = sample_catalogue();
        model.fetch_status.status = c.status;
        // A new object for each case keeps intents of one bar from showing up in the next. The
        // test holds on to it because the bar itself moves into the frame.
        auto pending = new_pending_invocations();
        ASSERT_TRUE(frame.show(
            top_bar(model.fetch_status, frame.context(), pending, c.can_go_back, new_text_cell(), c.compact)));
        const Widget& bar = frame.root();
        auto texts = texts_of(bar);
        std::vector<std::string> pill;
        // Matches are gathered in a list and compared whole, so a pill drawn twice fails as well
        // as a missing or wrong one.
        for (const auto& t : texts)
            if (t == "Offline" || t == "Connecting\u2026") pill.push_back(t);
        EXPECT_EQ(pill, c.pill) << c.name;
        EXPECT_EQ(find_by_id(bar, "back_btn") != nullptr, c.back) << c.name;
        EXPECT_EQ(find_by_id(bar, "compact_search") != nullptr, c.compact) << c.name;
        EXPECT_EQ(find_by_id(bar, "search_input") != nullptr, !c.compact) << c.name;
        EXPECT_EQ(bar.bounds().height(), 66);

        // Every control is named and reachable by focus.
        for (const Widget* control : find_all(bar, [](const Widget& w) { return w.is_focusable(); })) {
            auto node = control->accessibility();
            // The assertion has to come before the name is read, since the accessibility node may
            // be absent.
            ASSERT_TRUE(node) << c.name;
            EXPECT_TRUE(node->name && !node->name->empty()) << c.name << " " << control->name();
        }
        if (const Widget* back = find_by_id(bar, "back_btn")) {
            EXPECT_EQ(back->accessibility()->name, std::optional<std::string>("Go back"));
            // The lookup yields a const widget but activation needs a mutable one, hence the
            // casts.
            EXPECT_TRUE(const_cast<Flex*>(static_cast<const Flex*>(back))->activate());
            EXPECT_EQ(pending->take_invocations(), std::vector<ControlIntent>{intent::GoBack{}});
        }
        if (const Widget* search = find_by_id(bar, "compact_search")) {
            EXPECT_TRUE(const_cast<Flex*>(static_cast<const Flex*>(search))->activate());
            // The compact case activates both buttons on one pending object. This list holds
            // OpenPalette alone because the take after the back button already removed GoBack.
            EXPECT_EQ(pending->take_invocations(), std::vector<ControlIntent>{intent::OpenPalette{}});
        }
        // The navigation toggle is expected in every case, whatever the status, the back button or
        // the compact flag.
        const auto* toggle = static_cast<const Flex*>(find_by_id(bar, "nav_toggle"));
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(toggle->label, std::optional<std::string>("Show or hide navigation"));
        EXPECT_TRUE(toggle->emitter().has_value());
    }
}

TEST(TopBar, LayoutAt1280)
{
    ScreenFrame frame;
    AmbroModel model = sample_catalogue();
    auto pending = new_pending_invocations();
    ASSERT_TRUE(frame.show(top_bar(model.fetch_status, frame.context(), pending, true, new_text_cell(), false)));
    const Widget* toggle = find_by_id(frame.root(), "nav_toggle");
    const Widget* back = find_by_id(frame.root(), "back_btn");
    const Widget* input = find_by_id(frame.root(), "search_input");
    ASSERT_TRUE(toggle && back && input);
    EXPECT_EQ(toggle->bounds().x0, 20);
    // The strict comparisons fix the order from left to right, toggle, back button, input, and
    // also rule out edges that touch.
    EXPECT_LT(toggle->bounds().x1, back->bounds().x0);
    EXPECT_LT(back->bounds().x1, input->bounds().x0);
    const auto avatars = find_named(frame.root(), "ChannelAvatar");
    ASSERT_EQ(avatars.size(), 1u);
    EXPECT_NEAR(avatars[0]->bounds().x1, 1280 - 20, 0.5) << "the avatar ends at the bar's padding";
    // The field shares the free width with the spacer, up to its maximum.
    const Widget* field = frame.root().children()[2].get();
    // The field is found by position as the third child of the bar, so a widget inserted before it
    // would make these width checks measure something else.
    EXPECT_GT(field->bounds().width(), 400);
    EXPECT_LE(field->bounds().width(), 560);
    EXPECT_EQ(input->accessibility()->name, std::optional<std::string>("Search"));
}

} // namespace
} // namespace ambro::screens

namespace ambro::screens {
namespace {

// The chrome and the first row of Home at 1280 × 800, as the accessibility tree and hit tests
// see them.
TEST(ShellTree, HomeAt1280x800)
{
    ScreenFrame frame;
    AmbroModel model = sample_catalogue();
    auto pending = new_pending_invocations();
    ASSERT_TRUE(frame.show(
        testing::app_shell(model, frame.context(), pending,
                           home_screen(card_sources(model), model.fetch_status, frame.context(), pending, std::nullopt),
                           testing::ShellOptions{86, true, false})));
    struct Row {
        std::string id;
        std::string name;
        std::string label;
        kesto_ui::Rect bounds;
    };
    // The card columns can be worked out from the grid. It runs from 110 to 1256, which is 1146
    // wide; two gaps of 18 leave 1110, or 370 for each of three cards, so they start at 110, 498
    // and 886. The grid's bottom at 1247 lies below the 800 high window, because bounds are not
    // cut to the visible part.
    const Row expected[] = {
        {"nav_toggle", "Flex", "Show or hide navigation", {20, 14, 58, 52}},
        {"back_btn", "Flex", "Go back", {72, 13, 112, 53}},
        {"search_input", "TextInput", "Search", {168, 14, 604, 52}},
        {"nav_home", "Flex", "Home", {8, 146, 78, 201}},
        {"nav_trending", "Flex", "Trending", {8, 209, 78, 265}},
        {"nav_subs", "Flex", "Subs", {8, 273, 78, 328}},
        {"nav_queue", "Flex", "Queue", {8, 336, 78, 391}},
        {"nav_history", "Flex", "History", {8, 399, 78, 455}},
        {"nav_settings", "Flex", "Settings", {8, 731, 78, 786}},
        {"video_grid", "Flex", "", {110, 133, 1256, 1247}},
        {"video_card_vid_async_compositor",
         "Flex",
         "Open video: Restructuring a display server around async tasks",
         {110, 133, 480, 398}},
        // The DeArrow title names it: the sample turns DeArrow titles on.
        {"video_card_vid_black_holes",
         "Flex",
         "Open video: What new telescope data says about black hole growth",
         {498, 133, 868, 398}},
        {"video_card_vid_donut", "Flex", "Open video: Your First 3D Scene, Start to Finish", {886, 133, 1256, 377}},
    };
    std::map<std::string, testing::TreeRow> by_id;
    // Rows without an id are skipped, and emplace keeps the first row when an id occurs twice.
    for (const testing::TreeRow& row : frame.tree())
        if (!row.id.empty()) by_id.emplace(row.id, row);
    for (const Row& e : expected) {
        auto found = by_id.find(e.id);
        // Stops the test when an id is missing, because the end iterator must not be dereferenced
        // below.
        ASSERT_NE(found, by_id.end()) << e.id;
        const testing::TreeRow& row = found->second;
        EXPECT_EQ(row.name, e.name) << e.id;
        EXPECT_EQ(row.label, e.label) << e.id;
        // Rounding each edge lets the table hold whole numbers and still be compared exactly: an
        // edge laid out at 397.6 matches 398.
        kesto_ui::Rect rounded{std::round(row.bounds.x0), std::round(row.bounds.y0), std::round(row.bounds.x1),
                               std::round(row.bounds.y1)};
        EXPECT_EQ(rounded, e.bounds) << e.id << ": " << rounded.x0 << ", " << rounded.y0 << ", " << rounded.x1 << ", "
                                     << rounded.y1;
    }
}

} // namespace
} // namespace ambro::screens
