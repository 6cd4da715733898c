// What the user must know about their data is shown above every page, not only where it arose.
#include "app_harness.hpp"

#include "screens/tests/screen_frame.hpp"

#include <kesto_ui/shot_frame.hpp>
#include <kesto_ui/theme.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace ambro::app {
namespace {

using testing::Harness;

std::vector<std::string> shown_texts(Harness& harness, AmbroApp& app)
{
    harness.sync(app);
    (void)app.take_structure_dirty();
    kesto_ui::launch::ShotFrame shot(1280, 800, kesto_ui::Theme::dark());
    EXPECT_TRUE(shot.layout(app).has_value());
    return screens::testing::texts_of(app);
}

bool shows(const std::vector<std::string>& texts, std::string_view text)
{
    return std::ranges::find(texts, text) != texts.end();
}

TEST(LastingNotices, DataProblemsShowOnEveryPageWhileTheyHold)
{
    const std::string reset = "Your library could not be read and was reset. The old file was kept as x.";
    const std::string owner = "Your earlier watch history is hidden: its owner file was damaged.";
    const std::string unsaved = "Your library could not be saved (No space left on device).";
    for (bool live : {false, true}) {
        SCOPED_TRACE(live ? "live" : "offline");
        Harness harness;
        harness.owner_notice = owner;
        AmbroApp app = live ? harness.live_app() : harness.app();
        harness.next_notice = reset;
        harness.save_problem = unsaved;
        for (const ViewRoute& route :
             std::vector<ViewRoute>{route::Home{}, route::History{}, route::Trending{}, route::Settings{}}) {
            harness.carry_out(app, intent::Navigate{route});
            auto texts = shown_texts(harness, app);
            EXPECT_TRUE(shows(texts, reset)) << scroll_key(route);
            EXPECT_TRUE(shows(texts, owner)) << scroll_key(route);
            EXPECT_TRUE(shows(texts, unsaved)) << scroll_key(route);
        }
        // Once a save succeeds the save problem goes; what happened at start stays.
        harness.save_problem.reset();
        auto texts = shown_texts(harness, app);
        EXPECT_FALSE(shows(texts, unsaved));
        EXPECT_TRUE(shows(texts, reset));
        EXPECT_TRUE(shows(texts, owner));
    }
}

} // namespace
} // namespace ambro::app
