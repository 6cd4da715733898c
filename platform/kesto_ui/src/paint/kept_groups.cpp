#include "kesto_ui/raster.hpp"

#include <algorithm>

namespace kesto_ui::raster {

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
    auto picture = make_image(shape.width, shape.height);
    if (!picture) return nullptr;
    entries_.push_back(Entry{shape, std::move(*picture), paint_});
    return &entries_.back().picture;
}

void KeptGroups::end_paint()
{
    std::erase_if(entries_, [&](const Entry& entry) { return paint_ - entry.used >= kept_paints; });
    // Past the budget the least recently drawn go first.
    std::size_t bytes = 0;
    for (const auto& entry : entries_) bytes += entry.picture.argb.size() * sizeof(std::uint32_t);
    if (bytes > max_bytes) {
        std::ranges::stable_sort(entries_, std::greater<>{}, &Entry::used);
        while (bytes > max_bytes && !entries_.empty()) {
            bytes -= entries_.back().picture.argb.size() * sizeof(std::uint32_t);
            entries_.pop_back();
        }
    }
    ++paint_;
}

} // namespace kesto_ui::raster
