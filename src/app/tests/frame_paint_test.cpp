// The window's frame painter over the application's real pages: a frame painted only where it
// changed (scrolled pixels moved, the uncovered strip painted) equals the same frame painted whole.
#include "app_harness.hpp"
#include "library/sample.hpp"

#include <kesto_ui/paint/theme.hpp>
#include <kesto_ui/widgets/damage.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>

namespace ambro::app {
namespace {

using testing::Harness;
using testing::LoopWindow;

constexpr std::uint32_t width = 1280;
constexpr std::uint32_t height = 900;

// The first pixel that differs by more than one step in a channel, for the failure message. Pixman
// evaluates gradients stepwise along each painted span, so a gradient painted from another start
// column may round one step differently; anything moved or painted wrongly differs by far more.
std::string first_difference(const kesto_ui::Image& a, const kesto_ui::Image& b)
{
    if (a.width != b.width || a.height != b.height) return "sizes differ";
    auto apart = [](std::uint32_t p, std::uint32_t q) {
        for (int shift = 0; shift < 32; shift += 8) {
            int d = int((p >> shift) & 0xff) - int((q >> shift) & 0xff);
            if (d > 1 || d < -1) return true;
        }
        return false;
    };
    for (std::uint32_t y = 0; y < a.height; ++y)
        for (std::uint32_t x = 0; x < a.width; ++x)
            if (apart(a.pixel(x, y), b.pixel(x, y)))
                return fmt::format("({}, {}): {:08x} != {:08x}", x, y, a.pixel(x, y), b.pixel(x, y));
    return "";
}

AmbroModel home_of_80_cards()
{
    AmbroModel model = sample_catalogue();
    std::size_t originals = model.fetched.videos.size();
    for (std::size_t i = 0; originals > 0 && model.fetched.videos.size() < 80; ++i) {
        Video copy = model.fetched.videos[i % originals];
        copy.id = fmt::format("{}_{}", copy.id, i + 1);
        model.fetched.videos.push_back(std::move(copy));
    }
    model.screen.route = route::Home{};
    return model;
}

AmbroModel watch_page()
{
    AmbroModel model = sample_catalogue();
    auto found = std::ranges::find_if(model.fetched.videos, [](const Video& video) { return !video.comments.empty(); });
    model.screen.route = route::Watch{found->id};
    return model;
}

TEST(FramePaint, ScrolledFramesEqualWholeRepaints)
{
    struct Case {
        std::string page;
        AmbroModel model;
        bool player;
    };
    std::vector<Case> cases{{"home", home_of_80_cards(), false}, {"watch", watch_page(), true}};
    const kesto_ui::InputEvent down = kesto_ui::WheelScrolled{0, -3, true};
    const kesto_ui::InputEvent up = kesto_ui::WheelScrolled{0, 2, true};
    for (auto& c : cases) {
        Harness harness;
        std::string watched = c.player ? std::get<route::Watch>(c.model.screen.route).video_id : "";
        AmbroApp app = harness.app().with_viewport_size(width, height).with_model(std::move(c.model));
        if (c.player) app = std::move(app).with_demo_clip_paused(watched);
        LoopWindow window(harness, app, width, height);
        window.lay_out();
        window.frame();
        window.frame();
        // Down, back up, down with the pointer moving over cards (hover changes in the same frame).
        std::vector<std::vector<kesto_ui::InputEvent>> steps;
        for (int i = 0; i < 6; ++i) steps.push_back({kesto_ui::PointerMoved{{700, 400}}, down});
        steps.push_back({up});
        for (int i = 0; i < 4; ++i) steps.push_back({down, kesto_ui::PointerMoved{{400 + 60.0 * i, 300}}});
        std::uint64_t moved_frames = 0;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            auto report = window.frame(steps[i]);
            if (report.area > 0 && report.area < std::uint64_t(width) * height / 2) ++moved_frames;
            ASSERT_EQ(first_difference(window.pixels(), window.whole()), "") << c.page << " step " << i;
        }
        // Scrolling paints strips, not the page (until the page ends, or a hovered card is painted too).
        EXPECT_GE(moved_frames, 3u) << c.page;
    }
}

TEST(FramePaint, APositionTickRepaintsThePlayerOnly)
{
    Harness harness;
    AmbroModel model = watch_page();
    std::string watched = std::get<route::Watch>(model.screen.route).video_id;
    AmbroApp app =
        harness.app().with_viewport_size(width, height).with_model(std::move(model)).with_demo_clip_paused(watched);
    LoopWindow window(harness, app, width, height);
    window.lay_out();
    window.frame();
    window.frame();
    auto& player = *app.playback().player();
    // A tick outside every segment, so nothing is skipped.
    const Video* video = app.model().fetched.video_by_id(watched);
    ASSERT_NE(video, nullptr);
    double at = 30;
    while (std::ranges::any_of(video->sponsor, [&](const Segment& s) { return s.start <= at && at < s.end; })) at += 1;
    player.seek(std::int64_t(at * 1000));
    harness.sync(app);
    // The page stays as it was built; only the player is marked.
    EXPECT_FALSE(app.take_structure_dirty());
    auto damage = kesto_ui::damage::collect(app);
    EXPECT_TRUE(damage.blits.empty());
    ASSERT_FALSE(damage.areas.empty());
    for (const auto& area : damage.areas) EXPECT_EQ(area, player.bounds());
    auto report = window.frame();
    EXPECT_EQ(report.area, std::uint64_t(player.bounds().width() * player.bounds().height()));
    EXPECT_EQ(first_difference(window.pixels(), window.whole()), "");
}

} // namespace
} // namespace ambro::app
