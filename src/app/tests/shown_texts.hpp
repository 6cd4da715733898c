#pragma once

// What a whole frame of the application shows in words, for tests of what the user is told.

#include "app_harness.hpp"

#include "screens/tests/screen_frame.hpp"

#include <kesto_ui/paint/theme.hpp>
#include <kesto_ui/window/shot_frame.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace ambro::app::testing {

inline std::vector<std::string> shown_texts(Harness& harness, AmbroApp& app)
{
    harness.sync(app);
    (void)app.take_structure_dirty();
    kesto_ui::launch::ShotFrame shot(1280, 800, kesto_ui::Theme::dark());
    EXPECT_TRUE(shot.layout(app).has_value());
    return screens::testing::texts_of(app);
}

inline bool shows(const std::vector<std::string>& texts, std::string_view text)
{
    return std::ranges::find(texts, text) != texts.end();
}

} // namespace ambro::app::testing
