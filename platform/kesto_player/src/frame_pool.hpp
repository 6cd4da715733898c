#pragma once

#include <kesto_image/image.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace kesto_player::engine {

// Pixel buffers that come back when the UI lets go of a frame, so a playing stream allocates
// (and clears) frame memory only until the first few frames have gone round. Any thread.
class FramePool : public std::enable_shared_from_this<FramePool> {
public:
    // A picture of the given size whose pixels are to be overwritten.
    std::unique_ptr<kesto_image::Image> take(std::uint32_t width, std::uint32_t height);
    // Shares the picture; its pixel buffer returns here when the last holder drops it.
    kesto_image::SharedImage share(std::unique_ptr<kesto_image::Image> picture);

private:
    void give_back(std::vector<std::uint32_t> pixels);

    static constexpr std::size_t kept = 4;
    std::mutex mutex_;
    std::vector<std::vector<std::uint32_t>> spare_;
};

} // namespace kesto_player::engine
