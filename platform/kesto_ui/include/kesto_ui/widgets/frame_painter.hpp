#pragma once

#include "kesto_ui/paint/image.hpp"
#include "kesto_ui/paint/raster.hpp"
#include "kesto_ui/paint/scene.hpp"
#include "kesto_ui/paint/theme.hpp"
#include "kesto_ui/widgets/damage.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace kesto_ui::launch {

// Device rows of `area` moved by `dy` rows (up when positive) in the frame's pixels, as a scroll moves
// a page: a display that keeps the window's pixels can move them the same way rather than be sent them.
struct MovedRows {
    Rect area;
    int dy = 0;
};

// What one paint did: microseconds spent recording the scene and rasterising it, the device pixels
// painted (each once), the areas moved, then the device rectangles painted over them (for the present:
// the moves first, then the rectangles).
struct PaintReport {
    std::uint64_t record_us = 0;
    std::uint64_t raster_us = 0;
    std::uint64_t area = 0;
    // Pictures made for it: kept pictures painted and images resampled (none where they were made ahead).
    std::uint64_t pictures_made = 0;
    // Every pixel was painted.
    bool whole = false;
    std::vector<MovedRows> moved;
    std::vector<Rect> changed;

    // Every device rectangle whose pixels differ from the last frame's, moved or painted.
    std::vector<Rect> all_changed() const;
};

// The window's frame: its pixels, kept from frame to frame, and the scene they were painted from. A
// frame paints only what changed since the last one, and allocates nothing frame-sized.
class FramePainter {
public:
    FramePainter() = default;
    // The view may point into the painter's own buffer.
    FramePainter(const FramePainter&) = delete;
    FramePainter& operator=(const FramePainter&) = delete;
    FramePainter(FramePainter&&) = default;
    FramePainter& operator=(FramePainter&&) = default;

    // A new buffer of `width`×`height` device pixels, `scale` per logical pixel; the next paint is whole.
    std::expected<void, std::string> resize(std::uint32_t width, std::uint32_t height, double scale);
    // Paints into `target` from now on, the window's own buffer, which must outlive its use here: a
    // present then copies nothing, and no second frame-sized buffer is touched. The next paint is whole.
    void paint_into(PixelView target, double scale);
    // Whether the rows a paint reports moved are moved in the painted buffer too. A display that keeps
    // the window's pixels moves them itself, from its own copy: the buffer's moved rows are then left
    // as they were, and only the rectangles a paint reports changed hold the frame's pixels there.
    void leave_moves_to_display(bool left)
    {
        moves_left_ = left;
        whole_ = true;
    }
    // Whether every pixel of the buffer is the last frame's, so that all of it may be shown.
    bool holds_whole_frame() const { return !partial_; }
    // The next paint repaints everything (after a new tree or a layout solve).
    void invalidate() { whole_ = true; }
    // Whether the focused control shows its ring; a change repaints the whole window.
    void set_focus_ring(bool shown)
    {
        if (shown == focus_ring_) return;
        focus_ring_ = shown;
        whole_ = true;
    }
    bool needs_paint(const widget::Widget& root) const;

    // Records `root`'s scene and paints what its widgets report as damaged, or everything after
    // `invalidate`; the widgets are marked drawn. A scrolled area's pixels are moved, not painted again.
    std::expected<PaintReport, std::string> paint(widget::Widget& root, text_render::TextRenderer& text,
                                                  const Theme& theme);
    // Makes one picture that the next scroll steps will show and no paint has made yet (the art of the
    // cards they bring in, their thumbnails at the drawn size), so that those steps only copy it.
    // Answers whether it made one: a caller with time to spare asks again until it did not.
    std::expected<bool, std::string> paint_ahead(widget::Widget& root, text_render::TextRenderer& text,
                                                 const Theme& theme);

    // The painter's own buffer after `resize`; empty while it paints into a borrowed one.
    const Image& pixels() const { return pixels_; }
    PixelView target() const { return target_; }
    const Scene& scene() const { return scene_; }

private:
    void set_scale(double scale);

    Image pixels_;
    PixelView target_;
    Scene scene_;
    Scene ahead_;
    raster::ScaledImages scaled_;
    raster::KeptGroups kept_;
    double scale_ = 1.0;
    double logical_width_ = 0;
    double logical_height_ = 0;
    bool whole_ = true;
    bool focus_ring_ = true;
    bool moves_left_ = false;
    // Rows were moved on the display only since the last whole paint.
    bool partial_ = false;
};

} // namespace kesto_ui::launch
