#pragma once

#include <algorithm>

namespace kesto_ui {

struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

// Logical pixels; hit tests treat the right and bottom edges as outside.
struct Rect {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;

    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
    bool contains(double x, double y) const { return x0 <= x && x < x1 && y0 <= y && y < y1; }
    bool is_zero() const { return x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0; }
    Rect inset(double by) const { return {x0 + by, y0 + by, x1 - by, y1 - by}; }

    // Zero area when the two only touch or do not meet at all.
    double overlap_area(const Rect& other) const
    {
        double w = std::max(0.0, std::min(x1, other.x1) - std::max(x0, other.x0));
        double h = std::max(0.0, std::min(y1, other.y1) - std::max(y0, other.y0));
        return w * h;
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

// Maps (x, y) to (xx·x + xy·y + x0, yx·x + yy·y + y0), as Cairo's matrix does.
struct Affine {
    double xx = 1;
    double yx = 0;
    double xy = 0;
    double yy = 1;
    double x0 = 0;
    double y0 = 0;

    static Affine translate(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    static Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

    Point apply(Point p) const { return {xx * p.x + xy * p.y + x0, yx * p.x + yy * p.y + y0}; }
    bool is_identity() const { return *this == Affine{}; }

    // The transform that applies `inner` first, then this one.
    Affine then_after(const Affine& inner) const
    {
        return {xx * inner.xx + xy * inner.yx, yx * inner.xx + yy * inner.yx,      xx * inner.xy + xy * inner.yy,
                yx * inner.xy + yy * inner.yy, xx * inner.x0 + xy * inner.y0 + x0, yx * inner.x0 + yy * inner.y0 + y0};
    }

    friend bool operator==(const Affine&, const Affine&) = default;
};

} // namespace kesto_ui
