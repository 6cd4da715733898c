/*
 * Keeps resampled copies of images so that repeated paints at the same size skip Cairo. A lookup
 * returns a matching entry or makes one, and stamps it with the current paint number. end_paint,
 * due once after each paint, drops stale entries and advances that number; the pixel buffer of a
 * dropped entry may be reused by the next one made.
 */
#include "kesto_ui/paint/raster.hpp"

#include "cairo_format.hpp"

#include <cairo.h>

#include <algorithm>

namespace kesto_ui::raster {
namespace {

void resample(const Image& source, Image& target)
{
    auto* from = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(source.argb.data()));
    cairo_surface_t* input = cairo_image_surface_create_for_data(from, cairo_format_of(source), int(source.width),
                                                                 int(source.height), int(source.width) * 4);
    auto* to = reinterpret_cast<unsigned char*>(target.argb.data());
    cairo_surface_t* output = cairo_image_surface_create_for_data(to, CAIRO_FORMAT_ARGB32, int(target.width),
                                                                  int(target.height), int(target.width) * 4);
    cairo_t* cr = cairo_create(output);
    cairo_scale(cr, double(target.width) / source.width, double(target.height) / source.height);
    cairo_set_source_surface(cr, input, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // Padding repeats the edge pixels, so the filter does not blend transparency into the borders.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    // SOURCE overwrites the target outright, because a reused buffer may still hold another
    // image's pixels.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(output);
    cairo_surface_destroy(output);
    cairo_surface_destroy(input);
}

} // namespace

const Image* ScaledImages::scaled(const SharedImage& image, std::uint32_t width, std::uint32_t height)
{
    for (auto& entry : entries_) {
        // The address alone is not proof of identity: once the source has died, a new image may be
        // allocated at the same place.
        if (entry.key != image.get() || entry.source.expired()) continue;
        if (entry.scaled.width != width || entry.scaled.height != height) continue;
        entry.used = paint_;
        return &entry.scaled;
    }
    // The product is taken in 64 bits; 65536 × 65536 would wrap to 0 in 32.
    if (width > max_image_side || height > max_image_side || std::uint64_t(width) * height > max_image_pixels)
        return nullptr;
    Entry entry{image, image.get(), {width, height, std::move(spare_), image->opaque}, paint_};
    spare_ = {};
    entry.scaled.argb.resize(std::size_t(width) * height);
    resample(*image, entry.scaled);
    ++made_;
    entries_.push_back(std::move(entry));
    return &entries_.back().scaled;
}

void ScaledImages::end_paint()
{
    // With kept_paints at 2, for example, an entry last used in paint 5 goes at the end of paint
    // 7.
    auto gone = [&](const Entry& entry) { return entry.source.expired() || paint_ - entry.used >= kept_paints; };
    for (auto& entry : entries_) {
        // The largest buffer let go is kept for the next entry: a new video frame reuses the last one's.
        if (gone(entry) && entry.scaled.argb.capacity() > spare_.capacity()) spare_ = std::move(entry.scaled.argb);
    }
    std::erase_if(entries_, gone);
    ++paint_;
}

} // namespace kesto_ui::raster
