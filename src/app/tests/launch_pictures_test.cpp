// Every launch state drawn off-screen in the window it opens (1280×800, narrow 560×800) and compared with its committed picture. Set
// AMBRO_UPDATE_PICTURES=1 to rewrite the references after an intended change, then look at them.
#include "app/launch.hpp"

#include "app_harness.hpp"

#include <kesto_ui/shot_frame.hpp>
#include <kesto_ui/theme.hpp>
#include <test_support/picture_reference.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ambro::app {
namespace {

kesto_ui::launch::LaunchArgs parse(std::vector<std::string> args)
{
    args.insert(args.begin(), "ambro");
    auto spec = launch_spec();
    return kesto_ui::launch::parse_launch_args(args, spec.switches, spec.value_flags);
}

struct State {
    std::string name;
    std::vector<std::string> args;
    kesto_ui::Theme theme = kesto_ui::Theme::dark();
    test_support::PictureTolerance tolerance = {};
};

// The demo clip keeps playing while the frames are drawn: its moving bar may sit anywhere.
constexpr test_support::PictureTolerance playing_clip{4.0, 0.04};

// Two frames, as the window's first two: the first build sees no size yet.
kesto_ui::Image draw_state(const State& state)
{
    testing::Harness harness;
    std::vector<std::string> args = state.args;
    if (args.size() == 1 && args[0] == "--route=watch:") {
        AmbroApp probe = harness.app();
        args[0] += probe.model().videos.at(0).id;
    }
    auto launch = parse(args);
    AmbroApp app = app_from_args(launch, harness.setup());
    // The window the launcher would open: 1280×800, or 560×800 for the narrow state.
    auto window = initial_window_size(launch);
    kesto_ui::launch::ShotFrame shot(window.width, window.height, state.theme);
    for (int frame = 0; frame < 2; ++frame) {
        harness.sync(app);
        (void)app.take_structure_dirty();
        EXPECT_TRUE(shot.layout(app).has_value());
        shot.draw(app);
    }
    auto picture = shot.render();
    EXPECT_TRUE(picture.has_value());
    return picture ? *picture : kesto_ui::Image{};
}

TEST(LaunchPictures, EveryLaunchStateMatchesItsReference)
{
    const std::vector<State> states{
        {"home", {}},
        {"trending", {"--route=trending"}},
        {"subs", {"--route=subs"}},
        {"queue", {"--route=queue"}},
        {"history", {"--route=history"}},
        {"settings", {"--route=settings"}},
        {"watch", {"--route=watch:"}},
        {"search_music", {"--route=search:music"}},
        {"empty", {"--empty"}},
        {"loading", {"--loading"}},
        {"device_sync", {"--device-sync"}},
        {"palette", {"--palette"}},
        {"play_demo", {"--play-demo"}, kesto_ui::Theme::dark(), playing_clip},
        {"narrow", {"--narrow"}},
        {"home_light", {}, kesto_ui::Theme::light()},
        {"home_high_contrast", {}, kesto_ui::Theme::high_contrast()},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        kesto_ui::Image picture = draw_state(state);
        EXPECT_TRUE(test_support::matches_reference_picture(
            picture, std::string(AMBRO_SOURCE_DIR) + "/src/app/tests/pictures/" + state.name + ".png",
            state.tolerance));
    }
}

} // namespace
} // namespace ambro::app
