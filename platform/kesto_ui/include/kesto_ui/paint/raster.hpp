#pragma once

#include "kesto_ui/paint/color.hpp"
#include "kesto_ui/paint/forward.hpp"
#include "kesto_ui/paint/geometry.hpp"
#include "kesto_ui/paint/image.hpp"
#include "kesto_ui/paint/text_painter.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kesto_ui::raster {

struct RasterOptions {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Device pixels per logical pixel.
    double pixel_scale = 1.0;
    Color background{0, 0, 0, 0};
};

// Replays the scene with Cairo into a new image of the given size.
std::expected<Image, std::string> rasterize(const Scene& scene, TextPainter& text, const RasterOptions& options);

// Images resampled to the size they are drawn at, kept while they are drawn again: a thumbnail is
// scaled once, not on every paint. An image is known by its shared pointer, so a new picture (a new
// video frame) is a new entry; the pixels of entries let go are reused for the next one.
class ScaledImages {
public:
    // `image` resampled to `width`×`height`; none when that size cannot be allocated.
    const Image* scaled(const SharedImage& image, std::uint32_t width, std::uint32_t height);
    // Ends a paint: entries whose image is gone, or not drawn in the last `kept_paints` paints, are let go.
    void end_paint();
    std::size_t size() const { return entries_.size(); }
    // Images resampled so far.
    std::uint64_t made() const { return made_; }

    static constexpr std::uint64_t kept_paints = 120;

private:
    struct Entry {
        std::weak_ptr<const Image> source;
        const Image* key = nullptr;
        Image scaled;
        std::uint64_t used = 0;
    };
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> spare_;
    std::uint64_t paint_ = 0;
    std::uint64_t made_ = 0;
};

// Pictures of kept groups (`PushKeptOp`) as painted once at their size and place within a device pixel,
// kept while they are drawn again and within a budget of bytes: placeholder art is painted once, then
// copied, not painted again on every paint.
class KeptGroups {
public:
    struct Shape {
        std::uint64_t key = 0;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        double dx = 0;
        double dy = 0;
        friend bool operator==(const Shape&, const Shape&) = default;
    };
    // The picture kept for `shape`, if any; it counts as drawn in this paint. What `find` and `add`
    // answer holds until the next `add` or `end_paint`.
    const Image* find(const Shape& shape);
    // A cleared picture of `shape`'s size to paint into and keep; none when it cannot be allocated.
    Image* add(const Shape& shape);
    // Ends a paint: pictures not drawn in the last `kept_paints` paints are let go, and the least
    // recently drawn beyond `max_bytes`. Their pixels are kept as long, up to `max_spare_bytes`, for
    // the next pictures: a page scrolled back and forth makes pictures as fast as it lets them go.
    void end_paint();
    std::size_t size() const { return entries_.size(); }
    // Pictures made so far.
    std::uint64_t made() const { return made_; }
    // Room for `words` pixels that a fill makes before Cairo paints them (a gradient of the art), kept
    // from paint to paint: the first writes to fresh pages cost several times the gradient itself.
    // Its contents are left as they were; it holds until the next call or `end_paint`.
    std::span<std::uint32_t> scratch(std::size_t words);

    static constexpr std::uint64_t kept_paints = 120;
    static constexpr std::size_t max_bytes = std::size_t{16} << 20;
    static constexpr std::size_t max_spare_bytes = std::size_t{4} << 20;
    // A larger scratch (a gradient across a screen) is let go at the end of its paint.
    static constexpr std::size_t max_scratch_bytes = std::size_t{1} << 20;

private:
    struct Entry {
        Shape shape;
        Image picture;
        std::uint64_t used = 0;
    };
    struct Spare {
        std::vector<std::uint32_t> pixels;
        std::uint64_t let_go = 0;
    };
    std::vector<Entry> entries_;
    std::vector<Spare> spares_;
    std::unique_ptr<std::uint32_t[]> scratch_;
    std::size_t scratch_words_ = 0;
    std::uint64_t paint_ = 0;
    std::uint64_t made_ = 0;
};

// Replays the scene into `image` within `damage` (device pixels) only; the rest is left as it was.
std::expected<void, std::string> rasterize_into(Image& image, const Scene& scene, TextPainter& text, double pixel_scale,
                                                Color background, const Rect& damage);
// The same within several rectangles, each painted on its own; scaled images are drawn from `scaled`
// when given.
std::expected<void, std::string> rasterize_into(Image& image, const Scene& scene, TextPainter& text, double pixel_scale,
                                                Color background, std::span<const Rect> damage, ScaledImages* scaled);
std::expected<void, std::string> rasterize_into(PixelView pixels, const Scene& scene, TextPainter& text,
                                                double pixel_scale, Color background, std::span<const Rect> damage,
                                                ScaledImages* scaled, KeptGroups* kept = nullptr);

// Makes the next picture the scene will want that is not kept yet: a kept group's picture or an image
// resampled to its drawn size, of those wholly outside `shown` (device pixels; what is shown is made
// as it is painted). Nothing is painted anywhere else. Answers whether one was made: the caller asks
// again, between its other work, until none is left.
std::expected<bool, std::string> paint_ahead(const Scene& scene, TextPainter& text, double pixel_scale,
                                             const Rect& shown, ScaledImages& scaled, KeptGroups& kept);

} // namespace kesto_ui::raster
