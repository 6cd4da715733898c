/*
 * Launch flags are turned into a route, a window size and a starting app, and the outcome is
 * compared with fixed expectations. Flag strings go through parse, which uses the real launch
 * spec, and its result feeds initial_window_size or app_from_args; parse_route is called directly
 * with bare route values. The started app is read through its model, and the last test also
 * presses controls and counts fetch worker spawns in the harness.
 */
#include "app/launch_spec.hpp"

#include "app_harness.hpp"

#include <gtest/gtest.h>

namespace ambro::app {
namespace {

kesto_ui::launch::LaunchArgs parse(std::vector<std::string> args)
{
    // The first entry takes the place of the program's own name, so a test passes just its flags
    // and parse({}) is a launch with none.
    args.insert(args.begin(), "ambro");
    auto spec = launch_spec();
    return kesto_ui::launch::parse_launch_args(args, spec.switches, spec.value_flags);
}

TEST(Launch, RouteValues)
{
    struct Case {
        std::string value;
        ViewRoute route;
    };
    // Whole route names match in other letter cases too, but the watch: prefix does not, so
    // WATCH:abc becomes a search for the full text. The search: prefix is cut off, while an
    // unknown one such as channel: stays in the query. An empty id after watch: still gives a
    // watch route.
    std::vector<Case> cases{
        {"home", route::Home{}},
        {"TRENDING", route::Trending{}},
        {"subs", route::Subscriptions{}},
        {"Subscriptions", route::Subscriptions{}},
        {"queue", route::Queue{}},
        {"History", route::History{}},
        {"Settings", route::Settings{}},
        {"watch:abc", route::Watch{"abc"}},
        {"watch:", route::Watch{""}},
        {"WATCH:abc", route::Search{"WATCH:abc"}},
        {"search:cats and dogs", route::Search{"cats and dogs"}},
        {"channel:x", route::Search{"channel:x"}},
        {"Something Else", route::Search{"Something Else"}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_route(c.value), c.route) << c.value;
}

TEST(Launch, WindowSizes)
{
    using kesto_ui::launch::WindowSize;
    EXPECT_EQ(initial_window_size(parse({"--narrow"})), (WindowSize{560, 800}));
    // An explicit size wins over --narrow: 900x700 replaces 560x800.
    EXPECT_EQ(initial_window_size(parse({"--narrow", "--size=900x700"})), (WindowSize{900, 700}));
    EXPECT_EQ(initial_window_size(parse({})), (WindowSize{1280, 800}));
    EXPECT_EQ(initial_window_size(parse({"--size=640x480"})), (WindowSize{640, 480}));
}

TEST(Launch, OneFlagAppliesInOrder)
{
    testing::Harness harness;
    struct Case {
        std::vector<std::string> args;
        std::string expected_route;
        bool narrow = false;
        bool offline = false;
        bool loading = false;
        bool palette = false;
    };
    // Where two flags compete, one decides the page: --empty beats --loading, --loading and
    // --narrow stay on Home despite --route, and --device-sync opens Settings with the palette
    // shut.
    std::vector<Case> cases{
        {{"--empty", "--loading"}, "Home", false, true, false, false},
        {{"--loading", "--route=settings"}, "Home", false, false, true, false},
        {{"--narrow", "--route=settings"}, "Home", true, false, false, false},
        {{"--route=Settings"}, "Settings", false, false, false, false},
        {{"--palette"}, "Home", false, false, false, true},
        {{"--device-sync", "--palette"}, "Settings", false, false, false, false},
        {{"--play-demo"}, "Watch", false, false, false, false},
    };
    for (const auto& c : cases) {
        AmbroApp app = app_from_args(parse(c.args), harness.setup());
        SCOPED_TRACE(c.args.front());
        // Comparing names leaves out the video id, so the --play-demo case does not depend on
        // which video is opened.
        EXPECT_EQ(name_of(app.model().screen.route), c.expected_route);
        EXPECT_EQ(app.narrow(), c.narrow);
        EXPECT_EQ(app.model().fetch_status.status.text == "offline — network unavailable", c.offline);
        EXPECT_EQ(app.model().fetch_status.trending_loading, c.loading);
        EXPECT_EQ(app.model().screen.palette_open, c.palette);
        EXPECT_FALSE(app.fetch().live());
    }
    AmbroApp palette = app_from_args(parse({"--palette", "--palette-query=news"}), harness.setup());
    EXPECT_EQ(palette.palette_text()->read(), "news");
    AmbroApp sized = app_from_args(parse({"--narrow", "--size=900x700"}), harness.setup());
    EXPECT_EQ(sized.bounds(), (kesto_ui::Rect{0, 0, 900, 700}));
}

TEST(Launch, PreviewsStartNoFetchWorker)
{
    for (std::string flag : {"--route=watch:abc", "--route=search:cats", "--route=home", "--play-demo", "--empty"}) {
        // A new harness for each flag starts the spawn count again, so a failure belongs to the
        // flag it prints.
        testing::Harness harness;
        AmbroApp app = app_from_args(parse({flag}), harness.setup());
        harness.sync(app);
        // SubmitSearch carries no text, so the query is put in the search field before the
        // presses.
        publish_text(app.search_text(), "cats");
        const ControlIntent presses[] = {intent::SubmitSearch{}, intent::OpenVideo{"abc"}, intent::OpenChannel{"UC1"},
                                         intent::OpenPlaylist{"PL1"}};
        for (const ControlIntent& next : presses) harness.carry_out(app, next);
        harness.sync(app);
        EXPECT_EQ(harness.fetch_spawns, 0) << flag;
    }
}

} // namespace
} // namespace ambro::app
