#include "kesto_ui/raster.hpp"

#include <algorithm>

namespace kesto_ui::raster {
namespace {

std::size_t bytes_of(const std::vector<std::uint32_t>& pixels) { return pixels.capacity() * sizeof(std::uint32_t); }

} // namespace

const Image* KeptGroups::find(const Shape& shape)
{
    for (auto& entry : entries_) {
        if (entry.shape != shape) continue;
        entry.used = paint_;
        return &entry.picture;
    }
    return nullptr;
}

Image* KeptGroups::add(const Shape& shape)
{
    std::size_t words = std::size_t(shape.width) * shape.height;
    // The smallest spare that holds it: its pages are in memory already.
    auto spare = spares_.end();
    for (auto it = spares_.begin(); it != spares_.end(); ++it) {
        if (it->pixels.capacity() >= words &&
            (spare == spares_.end() || it->pixels.capacity() < spare->pixels.capacity()))
            spare = it;
    }
    Image picture;
    if (spare != spares_.end()) {
        picture = Image{shape.width, shape.height, std::move(spare->pixels)};
        spares_.erase(spare);
        picture.argb.assign(words, 0);
    } else if (auto made = make_image(shape.width, shape.height)) {
        picture = std::move(*made);
    } else {
        return nullptr;
    }
    entries_.push_back(Entry{shape, std::move(picture), paint_});
    return &entries_.back().picture;
}

void KeptGroups::end_paint()
{
    std::size_t bytes = 0;
    for (const auto& entry : entries_) bytes += bytes_of(entry.picture.argb);
    // Past the budget the least recently drawn go first.
    std::ranges::stable_sort(entries_, std::greater<>{}, &Entry::used);
    while (!entries_.empty() && (paint_ - entries_.back().used >= kept_paints || bytes > max_bytes)) {
        bytes -= bytes_of(entries_.back().picture.argb);
        spares_.push_back(Spare{std::move(entries_.back().picture.argb), paint_});
        entries_.pop_back();
    }
    // Spares go when unused as long as a picture would be kept, and the oldest beyond their own budget.
    std::erase_if(spares_, [&](const Spare& spare) { return paint_ - spare.let_go >= kept_paints; });
    std::ranges::stable_sort(spares_, std::greater<>{}, &Spare::let_go);
    std::size_t spare_bytes = 0;
    for (const auto& spare : spares_) spare_bytes += bytes_of(spare.pixels);
    while (!spares_.empty() && spare_bytes > max_spare_bytes) {
        spare_bytes -= bytes_of(spares_.back().pixels);
        spares_.pop_back();
    }
    ++paint_;
}

} // namespace kesto_ui::raster
