/*
 * Recycles pixel buffers between the thread that fills frames and whichever thread drops them
 * last; the mutex guards only the spare list.
 */
#include "frame_pool.hpp"

namespace kesto_player::engine {

std::unique_ptr<kesto_image::Image> FramePool::take(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint32_t> pixels;
    {
        std::lock_guard lock(mutex_);
        if (!spare_.empty()) {
            pixels = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    // A buffer of the same size keeps its old pixels uncleared; only growth adds zeroed ones.
    pixels.resize(std::size_t(width) * height);
    return std::make_unique<kesto_image::Image>(kesto_image::Image{width, height, std::move(pixels), false});
}

kesto_image::SharedImage FramePool::share(std::unique_ptr<kesto_image::Image> picture)
{
    // Weak, so a frame still on show may outlive the pool; its buffer is then simply freed.
    std::weak_ptr<FramePool> pool = weak_from_this();
    return kesto_image::SharedImage(picture.release(), [pool](const kesto_image::Image* shown) {
        std::unique_ptr<kesto_image::Image> owned(const_cast<kesto_image::Image*>(shown));
        if (auto alive = pool.lock()) alive->give_back(std::move(owned->argb));
    });
}

void FramePool::give_back(std::vector<std::uint32_t> pixels)
{
    std::lock_guard lock(mutex_);
    if (spare_.size() < kept) spare_.push_back(std::move(pixels));
}

} // namespace kesto_player::engine
