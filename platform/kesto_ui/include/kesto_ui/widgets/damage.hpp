#pragma once

#include "kesto_ui/paint/forward.hpp"
#include "kesto_ui/paint/geometry.hpp"

#include <vector>

namespace kesto_ui::damage {

// Pixels of a scroll area that stay visible move by `dy` (logical pixels, up when positive); only
// what the move uncovers is painted again.
struct ScrollBlit {
    Rect area;
    double dy = 0;

    friend bool operator==(const ScrollBlit&, const ScrollBlit&) = default;
};

// What a frame paints again, in logical pixels: blits first, then the areas over them.
struct Damage {
    std::vector<ScrollBlit> blits;
    std::vector<Rect> areas;

    bool empty() const { return blits.empty() && areas.empty(); }
};

// Every dirty widget in `root`'s tree none of whose children is dirty; a scrolled area either as a blit
// and the strip it uncovers, or whole when its content changed too.
Damage collect(const widget::Widget& root);

Rect union_of(const Rect& a, const Rect& b);
Rect intersection(const Rect& a, const Rect& b);

} // namespace kesto_ui::damage
