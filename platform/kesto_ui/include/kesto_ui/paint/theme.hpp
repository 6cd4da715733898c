/*
 * Gathers colours and metrics in one plain value that painting code takes by const reference, with
 * three factories for ready-made themes.
 */
#pragma once

#include "kesto_ui/paint/color.hpp"

namespace kesto_ui {

// The colour roles and metrics that builders read; `text_scale` comes last by convention.
struct Theme {
    // A colour left unset is opaque black, Color's own default, whereas the metrics below start
    // with nonzero values.
    Color background;
    Color primary_text;
    Color secondary_text;
    Color accent;
    Color accent_fill;
    Color strong_border;
    Color danger;
    Color warning;
    Color subtle_surface;
    Color subtle_hover;
    Color queued_hover;
    Color panel;
    Color card_panel;
    Color tile_fill;
    Color tile_border;
    Color input_border;
    Color key_mark;

    float control_radius = 10;
    float card_radius = 14;
    float row_radius = 10;
    float control_size = 38;
    float icon_size = 20;
    float tight_gap = 4;
    float pill_gap = 6;
    float pill_padding = 14;
    float page_padding = 24;
    float inline_gap = 6;
    float text_scale = 1;

    // Each factory returns its Theme by value, so a caller can adjust fields without changing
    // another's copy.
    static Theme dark();
    static Theme light();
    static Theme high_contrast();
};

} // namespace kesto_ui
