#include "kesto_ui/paint/raster.hpp"

#include "cairo_format.hpp"
#include "kesto_ui/paint/scene.hpp"

#include <cairo.h>
#include <cwchar>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <optional>

namespace kesto_ui::raster {
namespace {

struct PatternDeleter {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

cairo_matrix_t to_cairo(const Affine& a)
{
    cairo_matrix_t m;
    cairo_matrix_init(&m, a.xx, a.yx, a.xy, a.yy, a.x0, a.y0);
    return m;
}

void set_color(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void add_stops(cairo_pattern_t* pattern, const std::vector<GradientStop>& stops)
{
    for (const auto& stop : stops) {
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
        pattern.reset(cairo_pattern_create_radial(radial.center.x, radial.center.y, 0, radial.center.x, radial.center.y,
                                                  std::max(0.0, radial.radius)));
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
    double radius = std::clamp(shape.radius, 0.0, std::min(w, h) / 2);
    if (radius <= 0) {
        cairo_rectangle(cr, r.x0, r.y0, w, h);
        return;
    }
    constexpr double pi = std::numbers::pi;
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.x0 + w - radius, r.y0 + radius, radius, -pi / 2, 0);
    cairo_arc(cr, r.x0 + w - radius, r.y0 + h - radius, radius, 0, pi / 2);
    cairo_arc(cr, r.x0 + radius, r.y0 + h - radius, radius, pi / 2, pi);
    cairo_arc(cr, r.x0 + radius, r.y0 + radius, radius, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

void trace(cairo_t* cr, const Shape& shape)
{
    cairo_new_path(cr);
    if (const auto* rounded = std::get_if<RoundedRect>(&shape)) {
        trace_rounded_rect(cr, *rounded);
    } else if (const auto* circle = std::get_if<Circle>(&shape)) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, circle->center.x, circle->center.y, std::max(0.0, circle->radius), 0, 2 * std::numbers::pi);
        cairo_close_path(cr);
    } else {
        for (const auto& element : std::get<Path>(shape).elements) {
            if (const auto* m = std::get_if<MoveTo>(&element))
                cairo_move_to(cr, m->to.x, m->to.y);
            else if (const auto* l = std::get_if<LineTo>(&element))
                cairo_line_to(cr, l->to.x, l->to.y);
            else if (const auto* c = std::get_if<CurveTo>(&element))
                cairo_curve_to(cr, c->c1.x, c->c1.y, c->c2.x, c->c2.y, c->to.x, c->to.y);
            else
                cairo_close_path(cr);
        }
    }
}

Rect shape_box(const Shape& shape)
{
    if (const auto* rounded = std::get_if<RoundedRect>(&shape)) return rounded->rect;
    if (const auto* circle = std::get_if<Circle>(&shape)) {
        const Point& c = circle->center;
        return {c.x - circle->radius, c.y - circle->radius, c.x + circle->radius, c.y + circle->radius};
    }
    Rect box{1e300, 1e300, -1e300, -1e300};
    auto add = [&](Point p) {
        box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
    };
    for (const auto& element : std::get<Path>(shape).elements) {
        if (const auto* m = std::get_if<MoveTo>(&element))
            add(m->to);
        else if (const auto* l = std::get_if<LineTo>(&element))
            add(l->to);
        else if (const auto* c = std::get_if<CurveTo>(&element))
            add(c->c1), add(c->c2), add(c->to);
    }
    return box;
}

Rect transformed(const Affine& m, const Rect& r)
{
    std::array<Point, 4> corners{m.apply({r.x0, r.y0}), m.apply({r.x1, r.y0}), m.apply({r.x0, r.y1}),
                                 m.apply({r.x1, r.y1})};
    Rect box{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const Point& p : corners)
        box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
    return box;
}

Rect grown(const Rect& r, double by) { return {r.x0 - by, r.y0 - by, r.x1 + by, r.y1 + by}; }

bool meets(const Rect& a, const Rect& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

Rect intersect(const Rect& a, const Rect& b)
{
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

bool on_whole_pixels(const Rect& r)
{
    auto whole = [](double v) { return std::isfinite(v) && v == std::floor(v); };
    return whole(r.x0) && whole(r.y0) && whole(r.x1) && whole(r.y1);
}

// A premultiplied pixel over another, each channel d·(255 − sa)/255 + s, rounded and held to 255 as
// Cairo's compositing does: the same bytes it writes.
std::uint32_t over(std::uint32_t source, std::uint32_t target)
{
    std::uint32_t keep = 255 - (source >> 24);
    if (keep == 0) return source;
    if (source == 0) return target;
    auto scale_pair = [keep](std::uint32_t pair) { // two channels, at bits 0 and 16
        std::uint32_t t = pair * keep + 0x00800080u;
        return ((t + ((t >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    };
    auto add_pair = [](std::uint32_t a, std::uint32_t b) {
        std::uint32_t t = a + b;
        t |= 0x01000100u - ((t >> 8) & 0x00ff00ffu);
        return t & 0x00ff00ffu;
    };
    std::uint32_t low = add_pair(scale_pair(target & 0x00ff00ffu), source & 0x00ff00ffu);
    std::uint32_t high = add_pair(scale_pair((target >> 8) & 0x00ff00ffu), (source >> 8) & 0x00ff00ffu);
    return low | high << 8;
}

// The scale of an axis-aligned transform, when it has one that is not 1.
std::optional<std::pair<double, double>> plain_scale(const Affine& m)
{
    if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0) return std::nullopt;
    if (std::abs(m.xx - 1) < 1e-9 && std::abs(m.yy - 1) < 1e-9) return std::nullopt;
    return std::pair{m.xx, m.yy};
}

bool unscaled(const Affine& m)
{
    return m.xy == 0 && m.yx == 0 && std::abs(m.xx - 1) < 1e-9 && std::abs(m.yy - 1) < 1e-9;
}

bool holds(const Rect& outer, const Rect& inner)
{
    return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && outer.x1 >= inner.x1 && outer.y1 >= inner.y1;
}

// The device rectangle a plain axis-aligned rectangle covers whole, if `shape` is one.
std::optional<Rect> plain_rect(const Shape& shape, const Affine& place)
{
    const auto* rect = std::get_if<RoundedRect>(&shape);
    if (!rect || rect->radius > 0 || place.xy != 0 || place.yx != 0) return std::nullopt;
    return transformed(place, rect->rect);
}

// Where an op paints every pixel opaque, if it does: an opaque picture one pixel per device pixel
// (placed on whole pixels, as it is replayed), or an opaque colour filling a plain rectangle.
std::optional<Rect> opaque_box(const SceneOp& op, const Affine& device)
{
    if (const auto* draw = std::get_if<ImageOp>(&op)) {
        const Image* image = draw->image.get();
        Affine place = device.then_after(draw->transform);
        if (!image || !image->opaque || draw->opacity < 1 || !unscaled(place) ||
            image->argb.size() != std::size_t(image->width) * image->height)
            return std::nullopt;
        double x = std::round(place.x0), y = std::round(place.y0);
        return Rect{x, y, x + image->width, y + image->height};
    }
    if (const auto* fill = std::get_if<FillOp>(&op)) {
        const auto* color = std::get_if<Color>(&fill->paint);
        if (!color || color->a < 1) return std::nullopt;
        return plain_rect(fill->shape, device.then_after(fill->transform));
    }
    return std::nullopt;
}

// The last op that paints all of `area` opaque, within nothing but full-opacity plain clips that
// hold the area: what is painted before it, the background included, would only be painted over
// (a playing video's frame over the player's black and the window's background).
std::optional<std::size_t> last_cover(const std::vector<SceneOp>& ops, const Affine& device, const Rect& area)
{
    std::optional<std::size_t> cover;
    std::vector<bool> open; // per open layer: whether it is such a clip
    std::size_t others = 0; // open layers that are not
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const SceneOp& op = ops[i];
        if (const auto* layer = std::get_if<PushLayerOp>(&op)) {
            auto clip = plain_rect(layer->clip, device.then_after(layer->transform));
            open.push_back(layer->opacity >= 1 && clip && holds(*clip, area));
            others += open.back() ? 0 : 1;
        } else if (std::holds_alternative<PushKeptOp>(op)) {
            open.push_back(false);
            ++others;
        } else if (std::holds_alternative<PopLayerOp>(op)) {
            if (open.empty()) continue;
            others -= open.back() ? 0 : 1;
            open.pop_back();
        } else if (others == 0) {
            if (auto box = opaque_box(op, device); box && holds(*box, area)) cover = i;
        }
    }
    return cover;
}

bool opens_or_closes_layer(const SceneOp& op)
{
    return std::holds_alternative<PushLayerOp>(op) || std::holds_alternative<PushKeptOp>(op) ||
           std::holds_alternative<PopLayerOp>(op);
}

// Replays the operations; unbalanced layers are closed at the end and surplus pops ignored. Operations
// wholly outside `area` (device pixels) are skipped: they would paint nothing.
class Replay {
public:
    Replay(cairo_t* cr, PixelView pixels, TextPainter& text, const Affine& device, const Rect& area,
           ScaledImages* scaled, KeptGroups* kept, std::vector<std::optional<Rect>>& text_boxes)
        : cr_(cr), pixels_(pixels), text_(text), device_(device), area_(area), scaled_(scaled), kept_(kept),
          text_boxes_(text_boxes)
    {
    }

    // The index of the op replayed next.
    void at(std::size_t op) { op_ = op; }

    // From now on only what is not kept yet is made, of what lies wholly outside the area (shown as it
    // is painted), and nothing is painted but kept pictures.
    void paint_ahead() { ahead_ = true; }
    // Whether a picture was made ahead, and is done.
    bool made_ahead() const { return made_ && !keeping(); }

    void operator()(const FillOp& op)
    {
        if (skipping_ || outside_pictures() || !visible(grown(shape_box(op.shape), 1), op.transform)) return;
        if (fill_plain_opaque(op)) return;
        use_transform(op.transform);
        trace(cr_, op.shape);
        if (const auto* linear = std::get_if<LinearGradient>(&op.paint); linear && fill_opaque_linear(op, *linear))
            return;
        auto pattern = set_paint(cr_, op.paint);
        cairo_fill(cr_);
    }

    void operator()(const StrokeOp& op)
    {
        if (op.width <= 0 || skipping_ || outside_pictures() ||
            !visible(grown(shape_box(op.shape), op.width / 2 + 1), op.transform))
            return;
        use_transform(op.transform);
        trace(cr_, op.shape);
        auto pattern = set_paint(cr_, op.paint);
        cairo_set_line_width(cr_, op.width);
        cairo_stroke(cr_);
    }

    void operator()(const PushLayerOp& op)
    {
        if (!skipping_ && outside_pictures()) {
            layers_.push_back(Layer::of(Layer::Kind::Plain));
            return;
        }
        // Nothing inside a layer paints outside its clip.
        if (skipping_ || !visible(grown(shape_box(op.clip), 1), op.transform)) {
            ++skipping_;
            return;
        }
        cairo_save(cr_);
        use_transform(op.transform);
        trace(cr_, op.clip);
        cairo_clip(cr_);
        Layer layer;
        layer.opacity = std::clamp(op.opacity, 0.0, 1.0);
        // At full opacity the clip alone gives the same pixels; a group would be a surface as large as
        // the clip, allocated and composited on every paint.
        layer.kind = layer.opacity < 1 ? Layer::Kind::Group : Layer::Kind::Clip;
        if (layer.kind == Layer::Kind::Group) cairo_push_group(cr_);
        if (auto box = plain_rect(op.clip, device_.then_after(op.transform));
            layer.kind == Layer::Kind::Clip && box && on_whole_pixels(*box))
            layer.pixel_clip = box;
        layers_.push_back(layer);
    }

    void operator()(const PushKeptOp& op)
    {
        Affine place = device_.then_after(op.transform);
        Rect box = transformed(place, op.box);
        bool shown = meets(grown(box, 1), area_);
        if (skipping_ || (outside_pictures() ? shown || made_ : !shown)) {
            ++skipping_;
            return;
        }
        if (!kept_ || keeping()) {
            layers_.push_back(Layer::of(Layer::Kind::Plain));
            return;
        }
        int x = int(std::floor(box.x0)), y = int(std::floor(box.y0));
        KeptGroups::Shape shape{op.key, std::uint32_t(std::max(1.0, std::ceil(box.x1) - x)),
                                std::uint32_t(std::max(1.0, std::ceil(box.y1) - y)), box.x0 - x, box.y0 - y};
        if (const Image* picture = kept_->find(shape)) {
            if (!ahead_) composite(*picture, x, y);
            ++skipping_;
            return;
        }
        Image* picture = kept_->add(shape);
        if (!picture) {
            layers_.push_back(Layer::of(Layer::Kind::Plain));
            return;
        }
        Layer layer = Layer::of(Layer::Kind::Kept);
        layer.outer = cr_;
        layer.device = device_;
        layer.area = area_;
        layer.picture = picture;
        layer.x = x;
        layer.y = y;
        layer.surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(picture->argb.data()),
                                                            CAIRO_FORMAT_ARGB32, int(picture->width),
                                                            int(picture->height), int(picture->width) * 4);
        cr_ = cairo_create(layer.surface);
        device_ = Affine::translate(-x, -y).then_after(device_);
        area_ = {0, 0, double(picture->width), double(picture->height)};
        layers_.push_back(layer);
    }

    void operator()(const PopLayerOp&)
    {
        if (skipping_) {
            --skipping_;
            return;
        }
        if (layers_.empty()) return;
        Layer layer = layers_.back();
        layers_.pop_back();
        switch (layer.kind) {
        case Layer::Kind::Plain: return;
        case Layer::Kind::Kept:
            cairo_destroy(cr_);
            cairo_surface_flush(layer.surface);
            cairo_surface_destroy(layer.surface);
            cr_ = layer.outer;
            device_ = layer.device;
            area_ = layer.area;
            if (ahead_)
                made_ = true;
            else
                composite(*layer.picture, layer.x, layer.y);
            return;
        case Layer::Kind::Group:
            cairo_pop_group_to_source(cr_);
            cairo_paint_with_alpha(cr_, layer.opacity);
            break;
        case Layer::Kind::Clip: break;
        }
        cairo_restore(cr_);
    }

    void operator()(const ImageOp& op)
    {
        if (skipping_ || !op.image) return;
        const Image* image = op.image.get();
        if (image->argb.size() != std::size_t(image->width) * image->height) return;
        Rect frame{0, 0, double(image->width), double(image->height)};
        if (outside_pictures()) {
            resample_ahead(op, frame);
            return;
        }
        if (!visible(frame, op.transform)) return;
        Affine place = device_.then_after(op.transform);
        if (unscaled(place)) {
            // One image pixel per device pixel (a video frame scaled to the drawn size): placed on
            // whole pixels, it is copied rather than filtered.
            place = Affine::translate(std::round(place.x0), std::round(place.y0));
        } else if (auto scale = plain_scale(place); scale && scaled_) {
            // Drawn from a copy kept at the drawn size, placed on whole pixels.
            auto width = std::uint32_t(std::max(1.0, std::round(image->width * scale->first)));
            auto height = std::uint32_t(std::max(1.0, std::round(image->height * scale->second)));
            if (const Image* kept = scaled_->scaled(op.image, width, height)) {
                image = kept;
                place = Affine::translate(std::round(place.x0), std::round(place.y0));
            }
        }
        // Cairo only reads the pixels of a source surface.
        auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image->argb.data()));
        cairo_surface_t* surface = cairo_image_surface_create_for_data(data, cairo_format_of(*image), int(image->width),
                                                                       int(image->height), int(image->width) * 4);
        cairo_save(cr_);
        cairo_matrix_t m = to_cairo(place);
        cairo_set_matrix(cr_, &m);
        cairo_set_source_surface(cr_, surface, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
        cairo_new_path(cr_);
        cairo_rectangle(cr_, 0, 0, image->width, image->height);
        cairo_clip(cr_);
        cairo_paint_with_alpha(cr_, std::clamp(op.opacity, 0.0, 1.0));
        cairo_restore(cr_);
        cairo_surface_destroy(surface);
    }

    void operator()(const TextOp& op)
    {
        if (skipping_ || outside_pictures()) return;
        // Most texts of a scene lie outside a scroll's strip: their boxes, kept across the areas of
        // one paint, spare a look-up of the layout each.
        auto& known = text_boxes_[op_];
        if (!known) known = text_.cached_ink_box(*op.text, op.style, op.wrap_width);
        Rect box{known->x0 + op.origin.x, known->y0 + op.origin.y, known->x1 + op.origin.x, known->y1 + op.origin.y};
        if (!visible(grown(box, 2), op.transform)) return;
        use_transform(op.transform);
        set_color(cr_, op.color);
        cairo_move_to(cr_, op.origin.x, op.origin.y);
        text_.show_cached(cr_, *op.text, op.style, op.wrap_width);
    }

    // Whether what is drawn now goes into a picture kept for later paints.
    bool keeping() const
    {
        return std::ranges::any_of(layers_, [](const Layer& l) { return l.kind == Layer::Kind::Kept; });
    }

    // Painting ahead, outside any picture being made: nothing here is painted.
    bool outside_pictures() const { return ahead_ && !keeping(); }

    void finish()
    {
        skipping_ = 0;
        while (!layers_.empty()) (*this)(PopLayerOp{});
    }

private:
    struct Layer {
        // A clip, a clip composited at an opacity, a kept group drawn as it comes, or one being painted
        // into its picture (drawing went to it from `outer`).
        enum class Kind : std::uint8_t { Clip, Group, Plain, Kept } kind = Kind::Clip;
        double opacity = 1;
        // A clip to whole device pixels, which writes straight into the pixels can keep to.
        std::optional<Rect> pixel_clip;
        cairo_t* outer = nullptr;
        cairo_surface_t* surface = nullptr;
        const Image* picture = nullptr;
        Affine device;
        Rect area;
        int x = 0;
        int y = 0;

        static Layer of(Kind kind)
        {
            Layer layer;
            layer.kind = kind;
            return layer;
        }
    };

    // Fills the traced path with an opaque two-stop linear gradient made here as pixels of the part of
    // the shape that is painted, at a handful of instructions a pixel where pixman's general gradient
    // path takes some seventy (the placeholder art is such a gradient). False for any other gradient.
    bool fill_opaque_linear(const FillOp& op, const LinearGradient& gradient)
    {
        const auto& stops = gradient.stops;
        if (stops.size() != 2 || stops[0].offset != 0 || stops[1].offset != 1 || stops[0].color.a < 1 ||
            stops[1].color.a < 1)
            return false;
        Affine place = device_.then_after(op.transform);
        if (place.xy != 0 || place.yx != 0) return false;
        Point from = place.apply(gradient.start), to = place.apply(gradient.end);
        double dx = to.x - from.x, dy = to.y - from.y, length2 = dx * dx + dy * dy;
        if (!(length2 > 1e-9)) return false;
        Rect box = transformed(place, grown(shape_box(op.shape), 1));
        int x0 = int(std::floor(std::max(box.x0, area_.x0))), y0 = int(std::floor(std::max(box.y0, area_.y0)));
        int x1 = int(std::ceil(std::min(box.x1, area_.x1))), y1 = int(std::ceil(std::min(box.y1, area_.y1)));
        if (x1 <= x0 || y1 <= y0) {
            cairo_new_path(cr_);
            return true;
        }
        auto width = std::size_t(x1 - x0), height = std::size_t(y1 - y0);
        std::uint32_t* pixels = gradient_room(width * height);
        const Color& a = stops[0].color;
        const Color& b = stops[1].color;
        // t at each pixel's centre, held to [0, 1] as a padded gradient is.
        double step = dx / length2;
        for (std::size_t row = 0; row < height; ++row) {
            double t = ((x0 + 0.5 - from.x) * dx + (y0 + double(row) + 0.5 - from.y) * dy) / length2;
            std::uint32_t* out = pixels + row * width;
            for (std::size_t col = 0; col < width; ++col, t += step) {
                float k = float(std::clamp(t, 0.0, 1.0));
                auto mix = [&](float p, float q) { return std::uint32_t((p + (q - p) * k) * 255.0f + 0.5f); };
                out[col] = 0xff000000u | mix(a.r, b.r) << 16 | mix(a.g, b.g) << 8 | mix(a.b, b.b);
            }
        }
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_RGB24, int(width), int(height), int(width * 4));
        // The path is already in device space; the pixels are placed there too.
        cairo_save(cr_);
        cairo_identity_matrix(cr_);
        cairo_set_source_surface(cr_, surface, x0, y0);
        cairo_fill(cr_);
        cairo_restore(cr_);
        cairo_surface_destroy(surface);
        return true;
    }

    // Writes an opaque colour over a rectangle on whole device pixels straight into the target, within
    // no layer but clips to whole pixels: the pixels Cairo would write (each channel as it keeps it, 16
    // bits cut to 8), without its path, clip and compositing set up for a background of a few rows.
    // False for any other fill.
    bool fill_plain_opaque(const FillOp& op)
    {
        const auto* color = std::get_if<Color>(&op.paint);
        if (!color || color->a < 1) return false;
        auto clip = direct_clip();
        if (!clip) return false;
        auto box = plain_rect(op.shape, device_.then_after(op.transform));
        // A rectangle's edge between pixels covers part of one.
        if (!box || !on_whole_pixels(*box)) return false;
        Rect within = intersect(*box, *clip);
        if (within.x1 <= within.x0 || within.y1 <= within.y0) return true;
        auto channel = [](float c) {
            return std::uint32_t(std::uint16_t(std::clamp(double(c), 0.0, 1.0) * 65535.0 + 0.5) >> 8);
        };
        std::uint32_t pixel = 0xff000000u | channel(color->r) << 16 | channel(color->g) << 8 | channel(color->b);
        auto x0 = std::size_t(within.x0), width = std::size_t(within.x1) - x0;
        cairo_surface_t* target = cairo_get_target(cr_);
        cairo_surface_flush(target);
        // wchar_t is 32 bits here: the C library's wide fill is its widest store.
        static_assert(sizeof(wchar_t) == sizeof(std::uint32_t));
        for (auto y = std::uint32_t(within.y0); y < std::uint32_t(within.y1); ++y)
            std::wmemset(reinterpret_cast<wchar_t*>(pixels_.row(y) + x0), static_cast<wchar_t>(pixel), width);
        cairo_surface_mark_dirty_rectangle(target, int(x0), int(within.y0), int(width), int(within.y1 - within.y0));
        return true;
    }

    // Where this replay may write straight into the target pixels: within the area and the target,
    // while every open layer is a clip to whole pixels (then within those too). None otherwise.
    std::optional<Rect> direct_clip() const
    {
        if (!pixels_.data || !on_whole_pixels(area_)) return std::nullopt;
        Rect clip = intersect(area_, Rect{0, 0, double(pixels_.width), double(pixels_.height)});
        for (const Layer& layer : layers_) {
            if (layer.kind != Layer::Kind::Clip || !layer.pixel_clip) return std::nullopt;
            clip = intersect(clip, *layer.pixel_clip);
        }
        return clip;
    }

    // Room for a gradient's pixels, which are all written before they are read: the painter's, which
    // lasts from paint to paint, or else one of this replay's own.
    std::uint32_t* gradient_room(std::size_t words)
    {
        if (kept_) return kept_->scratch(words).data();
        if (words > gradient_capacity_) {
            gradient_pixels_ = std::make_unique_for_overwrite<std::uint32_t[]>(words);
            gradient_capacity_ = words;
        }
        return gradient_pixels_.get();
    }

    // A kept picture over what is there, its top left corner at device pixel (x, y): written straight
    // into the target where no layer stands between, as Cairo would composite it.
    void composite(const Image& picture, int x, int y)
    {
        if (auto clip = direct_clip()) {
            Rect within =
                intersect(Rect{double(x), double(y), double(x) + picture.width, double(y) + picture.height}, *clip);
            if (within.x1 <= within.x0 || within.y1 <= within.y0) return;
            cairo_surface_t* target = cairo_get_target(cr_);
            cairo_surface_flush(target);
            int x0 = int(within.x0), x1 = int(within.x1);
            for (int row = int(within.y0); row < int(within.y1); ++row) {
                // The picture's row from its column x0 − x on, and the target's from x0.
                std::uint32_t* out = pixels_.row(std::uint32_t(row)) + x0;
                const std::uint32_t* in = picture.argb.data() + std::size_t(row - y) * picture.width + (x0 - x);
                const int count = x1 - x0;
                for (int i = 0; i < count;) {
                    // Opaque runs, most of a picture, are copied.
                    int end = i;
                    while (end < count && in[end] >= 0xff000000u) ++end;
                    if (end > i) {
                        std::memcpy(out + i, in + i, std::size_t(end - i) * sizeof(std::uint32_t));
                        i = end;
                        continue;
                    }
                    out[i] = over(in[i], out[i]);
                    ++i;
                }
            }
            cairo_surface_mark_dirty_rectangle(target, int(x0), int(within.y0), int(x1 - x0),
                                               int(within.y1 - within.y0));
            return;
        }
        auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(picture.argb.data()));
        cairo_surface_t* surface = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, int(picture.width),
                                                                       int(picture.height), int(picture.width) * 4);
        cairo_save(cr_);
        cairo_identity_matrix(cr_);
        cairo_set_source_surface(cr_, surface, x, y);
        cairo_new_path(cr_);
        cairo_rectangle(cr_, x, y, picture.width, picture.height);
        cairo_fill(cr_);
        cairo_restore(cr_);
        cairo_surface_destroy(surface);
    }

    // The resampled copy an image drawn wholly outside the area will be drawn from, made once.
    void resample_ahead(const ImageOp& op, const Rect& frame)
    {
        Affine place = device_.then_after(op.transform);
        auto scale = plain_scale(place);
        if (made_ || !scale || !scaled_ || unscaled(place) || meets(transformed(place, frame), area_)) return;
        auto width = std::uint32_t(std::max(1.0, std::round(op.image->width * scale->first)));
        auto height = std::uint32_t(std::max(1.0, std::round(op.image->height * scale->second)));
        std::uint64_t before = scaled_->made();
        (void)scaled_->scaled(op.image, width, height);
        made_ = scaled_->made() != before;
    }

    bool visible(const Rect& box, const Affine& transform) const
    {
        return meets(transformed(device_.then_after(transform), box), area_);
    }

    void use_transform(const Affine& transform)
    {
        cairo_matrix_t m = to_cairo(device_.then_after(transform));
        cairo_set_matrix(cr_, &m);
    }

    cairo_t* cr_;
    // The pixels `cr_` paints while no layer is open.
    PixelView pixels_;
    TextPainter& text_;
    Affine device_;
    Rect area_;
    ScaledImages* scaled_;
    KeptGroups* kept_;
    std::vector<Layer> layers_;
    std::unique_ptr<std::uint32_t[]> gradient_pixels_;
    std::size_t gradient_capacity_ = 0;
    // Per op of the scene: the box of its text, once measured.
    std::vector<std::optional<Rect>>& text_boxes_;
    std::size_t op_ = 0;
    // Depth of layers being skipped whole.
    std::size_t skipping_ = 0;
    bool ahead_ = false;
    bool made_ = false;
};

} // namespace

std::expected<void, std::string> rasterize_into(Image& image, const Scene& scene, TextPainter& text, double pixel_scale,
                                                Color background, const Rect& damage)
{
    return rasterize_into(image, scene, text, pixel_scale, background, std::span<const Rect>(&damage, 1), nullptr);
}

std::expected<void, std::string> rasterize_into(Image& image, const Scene& scene, TextPainter& text, double pixel_scale,
                                                Color background, std::span<const Rect> damage, ScaledImages* scaled)
{
    return rasterize_into(view_of(image), scene, text, pixel_scale, background, damage, scaled);
}

std::expected<void, std::string> rasterize_into(PixelView pixels, const Scene& scene, TextPainter& text,
                                                double pixel_scale, Color background, std::span<const Rect> damage,
                                                ScaledImages* scaled, KeptGroups* kept)
{
    if (pixels.width == 0 || pixels.height == 0 || damage.empty()) return {};
    auto* data = reinterpret_cast<unsigned char*>(pixels.data);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, int(pixels.width),
                                                                   int(pixels.height), int(pixels.stride * 4));
    cairo_t* cr = cairo_create(surface);
    double scale = pixel_scale > 0 ? pixel_scale : 1.0;
    const Affine device = Affine::scale(scale, scale);
    const auto& ops = scene.ops();
    std::vector<std::optional<Rect>> text_boxes(ops.size());
    // Each area is painted on its own: what only a box around them all meets (the cards between a
    // scroll's uncovered strip and the scrollbar's column) is not replayed to be clipped away.
    for (const Rect& area : damage) {
        cairo_save(cr);
        cairo_rectangle(cr, area.x0, area.y0, area.width(), area.height());
        cairo_clip(cr);
        auto cover = last_cover(ops, device, area);
        if (!cover) {
            set_color(cr, background);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        }
        Replay replay(cr, pixels, text, device, area, scaled, kept, text_boxes);
        for (std::size_t i = 0; i < ops.size(); ++i) {
            // Layers still open and close in turn; a kept picture is painted whole.
            if (cover && i < *cover && !opens_or_closes_layer(ops[i]) && !replay.keeping()) continue;
            replay.at(i);
            std::visit(replay, ops[i]);
        }
        replay.finish();
        cairo_restore(cr);
    }

    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        return std::unexpected(fmt::format("raster: {}", cairo_status_to_string(status)));
    return {};
}

std::expected<bool, std::string> paint_ahead(const Scene& scene, TextPainter& text, double pixel_scale,
                                             const Rect& shown, ScaledImages& scaled, KeptGroups& kept)
{
    // Nothing is painted through this context: each picture is made through its own.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    double scale = pixel_scale > 0 ? pixel_scale : 1.0;
    const auto& ops = scene.ops();
    std::vector<std::optional<Rect>> text_boxes(ops.size());
    Replay replay(cr, PixelView{}, text, Affine::scale(scale, scale), shown, &scaled, &kept, text_boxes);
    replay.paint_ahead();
    for (std::size_t i = 0; i < ops.size() && !replay.made_ahead(); ++i) {
        replay.at(i);
        std::visit(replay, ops[i]);
    }
    bool made = replay.made_ahead();
    replay.finish();
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        return std::unexpected(fmt::format("raster: {}", cairo_status_to_string(status)));
    return made;
}

std::expected<Image, std::string> rasterize(const Scene& scene, TextPainter& text, const RasterOptions& options)
{
    auto image = make_image(options.width, options.height);
    if (!image) return std::unexpected(image.error());
    Rect whole{0, 0, double(options.width), double(options.height)};
    auto painted = rasterize_into(*image, scene, text, options.pixel_scale, options.background, whole);
    if (!painted) return std::unexpected(painted.error());
    return image;
}

} // namespace kesto_ui::raster
