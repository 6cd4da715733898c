#pragma once

#include "kesto_ui/video/video_player.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace kesto_ui::widget::video_player {

// Where each control sits for the current bounds; drawing and hit tests share it.
struct VideoPlayer::Parts {
    struct MenuRow {
        Rect rect;
        std::size_t setting;
        std::optional<std::size_t> option; // none: the setting's title row
    };

    Rect bar;
    Rect timeline;
    Rect timeline_hit;
    Rect play;
    std::optional<Rect> settings;
    Rect fullscreen;
    Point time_origin;
    Rect menu;
    std::vector<MenuRow> menu_rows;
};

} // namespace kesto_ui::widget::video_player
