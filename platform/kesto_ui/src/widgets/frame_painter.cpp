/*
 * Paints a widget tree into a pixel buffer, redrawing no more than has changed. resize or
 * paint_into sets the target and makes the next paint a whole one. Later paints collect damage
 * from the tree, shift scrolled rows in place, then record and rasterize the remaining areas one
 * by one. Widgets work in logical coordinates and the buffer in device pixels, with scale_ between
 * them. paint and paint_ahead share the picture stores scaled_ and kept_.
 */
#include "kesto_ui/widgets/frame_painter.hpp"

#include "kesto_ui/paint/raster.hpp"
#include "kesto_ui/text/text_render.hpp"
#include "kesto_ui/widgets/contexts.hpp"
#include "kesto_ui/widgets/widget.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace kesto_ui::launch {
namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t micros_since(Clock::time_point start)
{
    return std::uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
}

// Scaling leaves rounding errors, such as 1.1 * 100 giving 110.00000000000001, so a tiny miss
// still counts as whole.
bool whole_number(double v) { return std::abs(v - std::round(v)) < 1e-6; }

// How far past its box a widget may draw (a focus ring, a shadow), in logical pixels.
constexpr double drawn_past_box = 16;

// Pixels covered by the rectangles, each counted once.
std::uint64_t covered(const std::vector<Rect>& rects)
{
    // Cuts the plane into bands at every top and bottom edge, then adds up the merged widths in
    // each band. Squares 0 to 10 and 5 to 15 on both axes give 10 * 5, 15 * 5 and 10 * 5, in all
    // 175 rather than 200.
    std::vector<double> edges;
    for (const Rect& r : rects) edges.insert(edges.end(), {r.y0, r.y1});
    std::ranges::sort(edges);
    std::uint64_t total = 0;
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        double y0 = edges[i], y1 = edges[i + 1];
        if (y1 <= y0) continue;
        std::vector<std::pair<double, double>> spans;
        for (const Rect& r : rects)
            if (r.y0 <= y0 && y1 <= r.y1) spans.emplace_back(r.x0, r.x1);
        std::ranges::sort(spans);
        // The end starts far left of any span, so the first one counts in full; later ones add
        // only what reaches past it.
        double width = 0, end = -1e300;
        for (auto [x0, x1] : spans) {
            if (x1 <= end) continue;
            width += x1 - std::max(x0, end);
            end = x1;
        }
        total += std::uint64_t(width * (y1 - y0));
    }
    return total;
}

// Moves the rows of `area` by `dy` rows (up when positive), as a scroll moves the page under them.
void move_rows(PixelView pixels, const Rect& area, int dy)
{
    auto x0 = std::size_t(area.x0);
    auto width = std::size_t(area.width());
    int y0 = int(area.y0), y1 = int(area.y1);
    auto row = [&](int y) { return pixels.row(std::uint32_t(y)) + x0; };
    // Rows are copied from below, so going downwards reads each source before it is overwritten.
    // In rows 0 to 4 with dy 2, rows 0, 1 and 2 take 2, 3 and 4, and the last two keep their old
    // pixels until painted.
    if (dy > 0) {
        for (int y = y0; y + dy < y1; ++y) std::memcpy(row(y), row(y + dy), width * 4);
    } else {
        // Moving down needs the opposite order: with dy -2, row 4 takes row 2 first, then 3 takes
        // 1 and 2 takes 0.
        for (int y = y1 - 1; y + dy >= y0; --y) std::memcpy(row(y), row(y + dy), width * 4);
    }
}

} // namespace

std::vector<Rect> PaintReport::all_changed() const
{
    std::vector<Rect> all;
    all.reserve(moved.size() + changed.size());
    for (const MovedRows& m : moved) all.push_back(m.area);
    all.insert(all.end(), changed.begin(), changed.end());
    return all;
}

// A size of zero becomes 1 so that there is always an image. If making it fails, the old pixels
// and target stay in use.
std::expected<void, std::string> FramePainter::resize(std::uint32_t width, std::uint32_t height, double scale)
{
    auto image = make_image(std::max<std::uint32_t>(width, 1), std::max<std::uint32_t>(height, 1));
    if (!image) return std::unexpected(image.error());
    pixels_ = std::move(*image);
    target_ = view_of(pixels_);
    set_scale(scale);
    return {};
}

// The pixels belong to the caller and must outlive their use here. The painter's own image is
// released.
void FramePainter::paint_into(PixelView target, double scale)
{
    pixels_ = Image{};
    target_ = target;
    set_scale(scale);
}

void FramePainter::set_scale(double scale)
{
    scale_ = scale > 0 ? scale : 1.0;
    logical_width_ = double(target_.width) / scale_;
    logical_height_ = double(target_.height) / scale_;
    // Nothing in a new target can be reused, so the next paint covers it all.
    whole_ = true;
}

bool FramePainter::needs_paint(const widget::Widget& root) const { return whole_ || root.needs_redraw(); }

std::expected<PaintReport, std::string> FramePainter::paint(widget::Widget& root, text_render::TextRenderer& text,
                                                            const Theme& theme)
{
    PaintReport report;
    const Rect screen{0, 0, logical_width_, logical_height_};
    const Rect buffer{0, 0, double(target_.width), double(target_.height)};
    damage::Damage damage;
    // Noted before painting, so the difference at the end counts only the pictures this paint
    // made.
    const std::uint64_t made_before = scaled_.made() + kept_.made();
    report.whole = whole_;
    if (whole_) {
        damage.areas.push_back(screen);
        partial_ = false;
    } else {
        damage = damage::collect(root);
    }
    whole_ = false;

    std::vector<Rect> areas;
    auto add_area = [&](const Rect& logical) {
        // Rounds outwards so that partly covered pixels are painted too: 1 to 3 at a scale of 1.5
        // is 1.5 to 4.5 and becomes 1 to 5.
        Rect device{std::floor(logical.x0 * scale_), std::floor(logical.y0 * scale_), std::ceil(logical.x1 * scale_),
                    std::ceil(logical.y1 * scale_)};
        device = damage::intersection(device, buffer);
        if (device.width() <= 0 || device.height() <= 0) return;
        areas.push_back(device);
    };
    // Moves come before any painting, since a strip painted first would be carried along with the
    // rows.
    for (const auto& blit : damage.blits) {
        Rect device{blit.area.x0 * scale_, blit.area.y0 * scale_, blit.area.x1 * scale_, blit.area.y1 * scale_};
        double dy = blit.dy * scale_;
        // Pixels can be moved only by whole rows and inside the buffer. At a scale of 1.25 a step
        // of 8 is 10 rows and can move, while 10 is 12.5 and has its area painted again.
        bool aligned = whole_number(dy) && whole_number(device.x0) && whole_number(device.y0) &&
                       whole_number(device.x1) && whole_number(device.y1) &&
                       damage::intersection(device, buffer) == device;
        if (!aligned) {
            add_area(blit.area);
            continue;
        }
        int rows = int(std::lround(dy));
        // With moves_left_ set the rows are not moved here, but the move is still listed in the
        // report.
        if (moves_left_)
            partial_ = true;
        else
            move_rows(target_, device, rows);
        report.moved.push_back({device, rows});
    }
    for (const Rect& area : damage.areas) add_area(area);
    // Counts painted pixels only; rows that were moved are not part of it.
    report.area = covered(areas);

    // A whole paint records what is on screen once. A partial one records, for each area it paints,
    // the widgets that meet it, and a margin for what a widget draws past its box (a focus ring): a
    // scroll step's strip is a twentieth of the screen, and its ops are all the replay goes through.
    auto paint_area = [&](const Rect& within, std::span<const Rect> device_areas) -> std::expected<void, std::string> {
        auto start = Clock::now();
        scene_.clear();
        widget::DrawContext context{scale_, focus_ring_};
        widget::PresenceContext presence{within};
        root.draw_with_presence(scene_, Affine{}, text, theme, context, presence);
        report.record_us += micros_since(start);
        start = Clock::now();
        auto painted =
            raster::rasterize_into(target_, scene_, text, scale_, theme.background, device_areas, &scaled_, &kept_);
        report.raster_us += micros_since(start);
        return painted;
    };
    std::expected<void, std::string> painted;
    if (report.whole) {
        painted = paint_area(screen, areas);
    } else {
        for (const Rect& area : areas) {
            // The device area goes back to logical units with the margin added, for choosing
            // widgets; the rasterizer still gets the exact area.
            Rect near = damage::intersection(Rect{area.x0 / scale_ - drawn_past_box, area.y0 / scale_ - drawn_past_box,
                                                  area.x1 / scale_ + drawn_past_box, area.y1 / scale_ + drawn_past_box},
                                             screen);
            if (painted = paint_area(near, {&area, 1}); !painted) break;
        }
    }
    // Cleared only after the last area, because each area draws from the same tree.
    root.mark_drawn();
    report.pictures_made = scaled_.made() + kept_.made() - made_before;
    scaled_.end_paint();
    kept_.end_paint();
    if (!painted) return std::unexpected(painted.error());
    report.changed.insert(report.changed.end(), areas.begin(), areas.end());
    return report;
}

// Records the full logical screen into a scene of its own and hands it to the rasterizer with the
// shared stores, but without the target's pixels. Returns false when there is no target yet.
std::expected<bool, std::string> FramePainter::paint_ahead(widget::Widget& root, text_render::TextRenderer& text,
                                                           const Theme& theme)
{
    if (!target_.data) return false;
    // Recorded again on each call: a call between frames sees what the last frame showed.
    ahead_.clear();
    widget::DrawContext context{scale_, focus_ring_, true};
    root.draw_with_presence(ahead_, Affine{}, text, theme, context,
                            widget::PresenceContext{Rect{0, 0, logical_width_, logical_height_}});
    const Rect shown{0, 0, double(target_.width), double(target_.height)};
    return raster::paint_ahead(ahead_, text, scale_, shown, scaled_, kept_);
}

} // namespace kesto_ui::launch
