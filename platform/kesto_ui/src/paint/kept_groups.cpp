#include "kesto_ui/paint/raster.hpp"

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
    ++made_;
    entries_.push_back(Entry{shape, std::move(picture), paint_});
    return &entries_.back().picture;
}

std::span<std::uint32_t> KeptGroups::scratch(std::size_t words)
{
    // Never cleared: every pixel asked for is written before it is read.
    if (words > scratch_words_) {
        scratch_ = std::make_unique_for_overwrite<std::uint32_t[]>(words);
        scratch_words_ = words;
    }
    return {scratch_.get(), words};
}

void KeptGroups::end_paint()
{
    if (scratch_words_ * sizeof(std::uint32_t) > max_scratch_bytes) {
        scratch_.reset();
        scratch_words_ = 0;
    }
    std::size_t bytes = 0;
    bool aged = false;
    for (const auto& entry : entries_) {
        bytes += bytes_of(entry.picture.argb);
        aged = aged || paint_ - entry.used >= kept_paints;
    }
    // Pictures not drawn for a while go, then the least recently drawn past the budget; most
    // paints let none go and sort nothing.
    if (aged || bytes > max_bytes) {
        std::ranges::stable_sort(entries_, std::greater<>{}, &Entry::used);
        while (!entries_.empty() && (paint_ - entries_.back().used >= kept_paints || bytes > max_bytes)) {
            bytes -= bytes_of(entries_.back().picture.argb);
            spares_.push_back(Spare{std::move(entries_.back().picture.argb), paint_});
            entries_.pop_back();
        }
    }
    // Spares stay in the order they were let go: the oldest go first, when unused as long as a
    // picture would be kept, or beyond their own budget.
    std::size_t spare_bytes = 0;
    for (const auto& spare : spares_) spare_bytes += bytes_of(spare.pixels);
    auto first_kept = spares_.begin();
    while (first_kept != spares_.end() &&
           (paint_ - first_kept->let_go >= kept_paints || spare_bytes > max_spare_bytes)) {
        spare_bytes -= bytes_of(first_kept->pixels);
        ++first_kept;
    }
    spares_.erase(spares_.begin(), first_kept);
    ++paint_;
}

} // namespace kesto_ui::raster
