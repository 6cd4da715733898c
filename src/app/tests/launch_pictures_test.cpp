// Every launch state drawn off-screen in the window it opens (1280×800, narrow 560×800) and compared with its committed
// picture. Set AMBRO_UPDATE_PICTURES=1 to rewrite the references after an intended change, then look at them.
#include "app/launch_spec.hpp"

#include "app_harness.hpp"

#include <kesto_ui/paint/theme.hpp>
#include <kesto_ui/window/shot_frame.hpp>
#include <test_support/picture_reference.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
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
    // The demo clip keeps playing while the frames are drawn, so its picture moves: the player's
    // area is painted over before the comparison.
    bool cover_player = false;
    // The control that holds keyboard focus, "{first}" standing for the first video's id.
    std::string focus = {};
};

kesto_ui::widget::Widget* find_by_id(kesto_ui::widget::Widget& widget, std::string_view id)
{
    if (widget.id() == id) return &widget;
    for (const auto& child : widget.children())
        if (auto* found = find_by_id(*child, id)) return found;
    return nullptr;
}

void cover(kesto_ui::Image& picture, const kesto_ui::Rect& area)
{
    auto clamp = [](double v, std::uint32_t hi) { return std::uint32_t(std::clamp(v, 0.0, double(hi))); };
    for (std::uint32_t y = clamp(area.y0, picture.height); y < clamp(area.y1, picture.height); ++y)
        for (std::uint32_t x = clamp(area.x0, picture.width); x < clamp(area.x1, picture.width); ++x)
            picture.argb[std::size_t(y) * picture.width + x] = 0xff000000;
}

// Two frames, as the window's first two: the first build sees no size yet.
kesto_ui::Image draw_state(const State& state)
{
    testing::Harness harness;
    std::vector<std::string> args = state.args;
    if (args.size() == 1 && args[0] == "--route=watch:") {
        AmbroApp probe = harness.app();
        args[0] += probe.model().fetched.videos.at(0).id;
    }
    auto launch = parse(args);
    AmbroApp app = app_from_args(launch, harness.setup());
    // The window the launcher would open: 1280×800, or 560×800 for the narrow state.
    auto window = initial_window_size(launch);
    kesto_ui::launch::ShotFrame shot(window.width, window.height, state.theme);
    std::string focus = state.focus;
    if (auto at = focus.find("{first}"); at != std::string::npos)
        focus.replace(at, 7, app.model().fetched.videos.at(0).id);
    for (int frame = 0; frame < 2; ++frame) {
        harness.sync(app);
        (void)app.take_structure_dirty();
        EXPECT_TRUE(shot.layout(app).has_value());
        if (!focus.empty()) {
            auto* focused = find_by_id(app, focus);
            EXPECT_NE(focused, nullptr) << focus;
            if (focused) focused->set_focus(true);
        }
        shot.draw(app);
    }
    auto picture = shot.render();
    EXPECT_TRUE(picture.has_value());
    if (!picture) return {};
    if (state.cover_player) {
        const auto* player = find_by_id(app, "watch_video_surface");
        EXPECT_NE(player, nullptr);
        if (player != nullptr) cover(*picture, player->bounds());
    }
    return *picture;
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
        {"play_demo", {"--play-demo"}, kesto_ui::Theme::dark(), true},
        {"narrow", {"--narrow"}},
        {"home_light", {}, kesto_ui::Theme::light()},
        {"home_focus_ring", {}, kesto_ui::Theme::dark(), false, "video_card_{first}"},
        {"home_high_contrast", {}, kesto_ui::Theme::high_contrast()},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        kesto_ui::Image picture = draw_state(state);
        EXPECT_TRUE(test_support::matches_reference_picture(
            picture, std::string(AMBRO_SOURCE_DIR) + "/src/app/tests/pictures/" + state.name + ".png"));
    }
}

} // namespace
} // namespace ambro::app
