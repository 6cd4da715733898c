#pragma once

#include "kesto_ui/paint/color.hpp"
#include "kesto_ui/paint/geometry.hpp"
#include "kesto_ui/paint/image.hpp"
#include "kesto_ui/paint/paint.hpp"
#include "kesto_ui/paint/text_style.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kesto_ui {

struct RoundedRect {
    Rect rect;
    double radius = 0;

    friend bool operator==(const RoundedRect&, const RoundedRect&) = default;
};

struct Circle {
    Point center;
    double radius = 0;

    friend bool operator==(const Circle&, const Circle&) = default;
};

struct MoveTo {
    Point to;
    friend bool operator==(const MoveTo&, const MoveTo&) = default;
};
struct LineTo {
    Point to;
    friend bool operator==(const LineTo&, const LineTo&) = default;
};
struct CurveTo {
    Point c1, c2, to;
    friend bool operator==(const CurveTo&, const CurveTo&) = default;
};
struct ClosePath {
    friend bool operator==(const ClosePath&, const ClosePath&) = default;
};

using PathElement = std::variant<MoveTo, LineTo, CurveTo, ClosePath>;

struct Path {
    std::vector<PathElement> elements;

    Path& move_to(Point p)
    {
        elements.emplace_back(MoveTo{p});
        return *this;
    }
    Path& line_to(Point p)
    {
        elements.emplace_back(LineTo{p});
        return *this;
    }
    Path& curve_to(Point c1, Point c2, Point to)
    {
        elements.emplace_back(CurveTo{c1, c2, to});
        return *this;
    }
    Path& close()
    {
        elements.emplace_back(ClosePath{});
        return *this;
    }

    friend bool operator==(const Path&, const Path&) = default;
};

using Shape = std::variant<RoundedRect, Circle, Path>;

struct FillOp {
    Shape shape;
    Paint paint;
    Affine transform;
};

struct StrokeOp {
    Shape shape;
    Paint paint;
    double width = 1;
    Affine transform;
};

// Everything drawn until the matching PopLayerOp is clipped to `clip` and composited with
// `opacity`.
struct PushLayerOp {
    Shape clip;
    double opacity = 1;
    Affine transform;
};

// Everything drawn until the matching PopLayerOp looks the same whenever `key` comes with the same
// `box` at the same place within a device pixel: a painter that keeps pictures paints it once into a
// picture of the box and copies that after, others paint it as it comes. Nothing is clipped.
struct PushKeptOp {
    std::uint64_t key = 0;
    Rect box;
    Affine transform;
};

struct PopLayerOp {};

// The image's pixel grid is mapped by `transform` (pixel (0, 0) to its origin).
struct ImageOp {
    SharedImage image;
    Affine transform;
    double opacity = 1;
};

// Shared so that recording a frame copies no text.
using SharedText = std::shared_ptr<const std::string>;

// Plain text, never markup; wrapped at `wrap_width` when present, else one line per paragraph.
struct TextOp {
    SharedText text;
    TextStyle style;
    Point origin;
    std::optional<double> wrap_width;
    Color color;
    Affine transform;
};

using SceneOp = std::variant<FillOp, StrokeOp, PushLayerOp, PushKeptOp, PopLayerOp, ImageOp, TextOp>;

// A recorded list of drawing operations in logical pixels. Tests read the recording; the
// raster backend replays it. `clear` keeps the storage so a redrawn frame reuses it.
class Scene {
public:
    Scene() = default;
    Scene(double width, double height) : width_(width), height_(height) {}

    double width() const { return width_; }
    double height() const { return height_; }
    const std::vector<SceneOp>& ops() const { return ops_; }
    void clear() { ops_.clear(); }

    void fill(Shape shape, Paint paint, const Affine& transform = {});
    void stroke(Shape shape, Paint paint, double width, const Affine& transform = {});
    void push_layer(Shape clip, double opacity, const Affine& transform = {});
    // Ended by `pop_layer`.
    void push_kept(std::uint64_t key, const Rect& box, const Affine& transform = {});
    void pop_layer();
    void draw_image(SharedImage image, const Affine& transform, double opacity = 1);
    void draw_text(TextOp op);

private:
    double width_ = 0;
    double height_ = 0;
    std::vector<SceneOp> ops_;
};

} // namespace kesto_ui
