/*
 * Turns a recorded scene into ARGB pixels with Cairo and Pango. rasterize allocates an image and
 * passes its whole area as damage to rasterize_into, which clears that area and then visits the
 * operations in order with one Replay. Between operations the Cairo context carries the clip and
 * the open groups, and Replay a matching stack of opacities. Cairo errors stick to the context, so
 * they are checked once, after the last operation.
 */
#include "kesto_ui/raster.hpp"

#include "kesto_ui/scene.hpp"
#include "text_layout.hpp"

#include <cairo.h>
#include <fmt/format.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kesto_ui::raster {
namespace {

// unique_ptr skips the deleter for null, which is what a plain colour yields.
struct PatternDeleter {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

cairo_matrix_t to_cairo(const Affine& a)
{
    cairo_matrix_t m;
    // Cairo takes the matrix column by column, so yx comes before xy; swapping them would turn
    // rotations the other way.
    cairo_matrix_init(&m, a.xx, a.yx, a.xy, a.yy, a.x0, a.y0);
    return m;
}

void set_color(cairo_t* cr, const Color& c)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

void add_stops(cairo_pattern_t* pattern, const std::vector<GradientStop>& stops)
{
    for (const auto& stop : stops) {
        // Offsets outside 0 to 1 are pulled to the nearest end: 1.2 becomes 1.
        cairo_pattern_add_color_stop_rgba(pattern, std::clamp(stop.offset, 0.0, 1.0), stop.color.r, stop.color.g,
                                          stop.color.b, stop.color.a);
    }
}

// Sets the source; the pattern must outlive the fill or stroke, so it is handed back.
PatternPtr set_paint(cairo_t* cr, const Paint& paint)
{
    if (const auto* color = std::get_if<Color>(&paint)) {
        set_color(cr, *color);
        return nullptr;
    }
    PatternPtr pattern;
    if (const auto* linear = std::get_if<LinearGradient>(&paint)) {
        pattern.reset(cairo_pattern_create_linear(linear->start.x, linear->start.y, linear->end.x, linear->end.y));
        add_stops(pattern.get(), linear->stops);
    } else {
        const auto& radial = std::get<RadialGradient>(paint);
        // The inner circle has radius 0 at the same centre, so offset 0 is the centre and offset 1
        // the rim.
        pattern.reset(cairo_pattern_create_radial(radial.center.x, radial.center.y, 0, radial.center.x,
                                                  radial.center.y, std::max(0.0, radial.radius)));
        add_stops(pattern.get(), radial.stops);
    }
    cairo_set_source(cr, pattern.get());
    return pattern;
}

void trace_rounded_rect(cairo_t* cr, const RoundedRect& shape)
{
    const Rect& r = shape.rect;
    double w = std::max(0.0, r.width());
    double h = std::max(0.0, r.height());
    // The radius is at most half the shorter side, or opposite corners would overlap: a 100 × 20
    // box with radius 50 gets 10 and becomes a pill.
    double radius = std::clamp(shape.radius, 0.0, std::min(w, h) / 2);
    if (radius <= 0) {
        cairo_rectangle(cr, r.x0, r.y0, w, h);
        return;
    }
    constexpr double pi = std::numbers::pi;
    cairo_new_sub_path(cr);
    // With y pointing down, the angles run clockwise from the top right corner; Cairo adds the
    // straight sides between one arc and the next.
    cairo_arc(cr, r.x0 + w - radius, r.y0 + radius, radius, -pi / 2, 0);
    cairo_arc(cr, r.x0 + w - radius, r.y0 + h - radius, radius, 0, pi / 2);
    cairo_arc(cr, r.x0 + radius, r.y0 + h - radius, radius, pi / 2, pi);
    cairo_arc(cr, r.x0 + radius, r.y0 + radius, radius, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

void trace(cairo_t* cr, const Shape& shape)
{
    // Text leaves a current point behind; starting afresh keeps it out of this shape.
    cairo_new_path(cr);
    if (const auto* rounded = std::get_if<RoundedRect>(&shape)) {
        trace_rounded_rect(cr, *rounded);
    } else if (const auto* circle = std::get_if<Circle>(&shape)) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, circle->center.x, circle->center.y, std::max(0.0, circle->radius), 0, 2 * std::numbers::pi);
        cairo_close_path(cr);
    } else {
        for (const auto& element : std::get<Path>(shape).elements) {
            if (const auto* m = std::get_if<MoveTo>(&element)) cairo_move_to(cr, m->to.x, m->to.y);
            else if (const auto* l = std::get_if<LineTo>(&element)) cairo_line_to(cr, l->to.x, l->to.y);
            else if (const auto* c = std::get_if<CurveTo>(&element))
                cairo_curve_to(cr, c->c1.x, c->c1.y, c->c2.x, c->c2.y, c->to.x, c->to.y);
            else cairo_close_path(cr);
        }
    }
}

// Replays the operations; unbalanced layers are closed at the end and surplus pops ignored.
class Replay {
public:
    Replay(cairo_t* cr, text_render::TextRenderer& text, const Affine& device) : cr_(cr), text_(text), device_(device) {}

    void operator()(const FillOp& op)
    {
        // The transform must be set before tracing, since Cairo converts points with the matrix in
        // force when they are added.
        use_transform(op.transform);
        trace(cr_, op.shape);
        auto pattern = set_paint(cr_, op.paint);
        cairo_fill(cr_);
    }

    void operator()(const StrokeOp& op)
    {
        if (op.width <= 0) return;
        use_transform(op.transform);
        trace(cr_, op.shape);
        auto pattern = set_paint(cr_, op.paint);
        // The width is scaled by the matrix too: with no other scaling, a width of 2 at pixel
        // scale 2 covers 4 pixels.
        cairo_set_line_width(cr_, op.width);
        cairo_stroke(cr_);
    }

    void operator()(const PushLayerOp& op)
    {
        // The save comes before the clip so that the restore in the matching pop lifts it. Drawing
        // then goes to a group that is composited once, so at opacity 0.5 overlapping shapes
        // inside the layer do not show through each other.
        cairo_save(cr_);
        use_transform(op.transform);
        trace(cr_, op.clip);
        cairo_clip(cr_);
        cairo_push_group(cr_);
        opacities_.push_back(std::clamp(op.opacity, 0.0, 1.0));
    }

    void operator()(const PopLayerOp&)
    {
        if (opacities_.empty()) return;
        // Popping the group brings back the state from before it was pushed, so the layer's clip
        // still applies to the paint below.
        cairo_pop_group_to_source(cr_);
        cairo_paint_with_alpha(cr_, opacities_.back());
        opacities_.pop_back();
        cairo_restore(cr_);
    }

    void operator()(const ImageOp& op)
    {
        const Image& image = *op.image;
        // Cairo trusts the given size, so a buffer of another length is skipped rather than read
        // past its end.
        if (image.argb.size() != std::size_t(image.width) * image.height) return;
        // Cairo only reads the pixels of a source surface.
        auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.argb.data()));
        cairo_surface_t* surface = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, int(image.width),
                                                                       int(image.height), int(image.width) * 4);
        cairo_save(cr_);
        use_transform(op.transform);
        cairo_set_source_surface(cr_, surface, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
        cairo_new_path(cr_);
        cairo_rectangle(cr_, 0, 0, image.width, image.height);
        // The clip keeps the filtered edge inside the image's rectangle, and paint would otherwise
        // cover all of the current clip.
        cairo_clip(cr_);
        cairo_paint_with_alpha(cr_, std::clamp(op.opacity, 0.0, 1.0));
        cairo_restore(cr_);
        cairo_surface_destroy(surface);
    }

    void operator()(const TextOp& op)
    {
        // The layout comes from the renderer's cache and is not released here.
        PangoLayout* layout = text_render::cached_layout(text_, *op.text, op.style, op.wrap_width);
        use_transform(op.transform);
        set_color(cr_, op.color);
        // The origin is the top left corner of the layout, not the baseline.
        cairo_move_to(cr_, op.origin.x, op.origin.y);
        pango_cairo_show_layout(cr_, layout);
    }

    void finish()
    {
        while (!opacities_.empty()) (*this)(PopLayerOp{});
    }

private:
    void use_transform(const Affine& transform)
    {
        // The matrix is replaced, not multiplied, so a layer's transform does not carry over to
        // the operations inside it.
        cairo_matrix_t m = to_cairo(device_.then_after(transform));
        cairo_set_matrix(cr_, &m);
    }

    cairo_t* cr_;
    text_render::TextRenderer& text_;
    Affine device_;
    // One entry for each open layer, innermost last; its size also tells whether a pop has a
    // matching push.
    std::vector<double> opacities_;
};

} // namespace

// Repaints only the damage, given in image pixels and not in scene units. The caller's argb must
// hold width × height pixels, because Cairo draws straight into it.
std::expected<void, std::string> rasterize_into(Image& image, const Scene& scene, text_render::TextRenderer& text,
                                                double pixel_scale, Color background, const Rect& damage)
{
    if (image.width == 0 || image.height == 0) return {};
    auto* data = reinterpret_cast<unsigned char*>(image.argb.data());
    cairo_surface_t* surface = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, int(image.width),
                                                                   int(image.height), int(image.width) * 4);
    cairo_t* cr = cairo_create(surface);
    // This clip is set while the matrix is still the identity and stays for the whole replay, so
    // pixels outside the damage keep their old content.
    cairo_rectangle(cr, damage.x0, damage.y0, damage.width(), damage.height());
    cairo_clip(cr);
    set_color(cr, background);
    // SOURCE makes a translucent background replace the old pixels instead of blending with them;
    // the operations then need OVER again.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

    double scale = pixel_scale > 0 ? pixel_scale : 1.0;
    Replay replay(cr, text, Affine::scale(scale, scale));
    // The visitor is passed as an lvalue, so its opacity stack lasts from one operation to the
    // next.
    for (const auto& op : scene.ops()) std::visit(replay, op);
    // Layers still open must be composited before the context goes, or their content would never
    // reach the image.
    replay.finish();

    // The status has to be read before the context is destroyed.
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) return std::unexpected(fmt::format("raster: {}", cairo_status_to_string(status)));
    return {};
}

std::expected<Image, std::string> rasterize(const Scene& scene, text_render::TextRenderer& text,
                                            const RasterOptions& options)
{
    auto image = make_image(options.width, options.height);
    if (!image) return std::unexpected(image.error());
    // The size is in pixels, so pixel_scale plays no part here.
    Rect whole{0, 0, double(options.width), double(options.height)};
    auto painted = rasterize_into(*image, scene, text, options.pixel_scale, options.background, whole);
    if (!painted) return std::unexpected(painted.error());
    return image;
}

} // namespace kesto_ui::raster
