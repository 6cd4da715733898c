#pragma once

// What the watch page hands to the shared player on every build, and the sizes and the skip
// button it derives from the model: pure functions so the page and its tests agree.

#include "library/model.hpp"

#include <kesto_ui/video/video_player.hpp>

#include <array>
#include <string_view>
#include <vector>

namespace ambro::screens::watch {

using kesto_ui::widget::video_player::PlayerSetting;
using kesto_ui::widget::video_player::SponsorMark;

inline constexpr std::array<std::string_view, 4> resolution_options{"1080p", "720p", "480p", "auto"};

// One mark per segment of an enabled category, in stored order, as fractions of the duration
// (a duration of 0 counts as one second). None while SponsorBlock is off.
std::vector<SponsorMark> sponsor_marks(const LibrarySettings& settings, const Video& video);

// The position of the preferred quality among the options; 0 for anything else.
std::size_t resolution_index(std::string_view preferred_quality);
PlayerSetting resolution_setting(const LibrarySettings& settings);

// The first segment in stored order whose category is shown (not skipped automatically) and
// that contains the position, [start, end).
const Segment* active_skip_segment(const LibrarySettings& settings, const Video& video, double position);

struct PlayerBox {
    float width = 1;
    float height = 1;
};

// 16:9, at most 65 percent of the viewport high and never wider than the page.
PlayerBox player_box(double width, double viewport_height);

// Replaces the player's timeline marks and resolution menu with the video's; answers whether the
// timeline has marks.
bool push_player_state(kesto_ui::widget::video_player::VideoPlayer& player, const LibrarySettings& settings,
                       const Video& video);

} // namespace ambro::screens::watch
