#pragma once

#include "frame_converter.hpp"
#include "frame_pool.hpp"
#include "gst_library.hpp"

#include "kesto_player/engine.hpp"

#include <kesto_runtime/channel.hpp>

#include <atomic>
#include <cstdint>
#include <memory>

namespace kesto_player::engine {

// What the streaming thread shares with the UI thread.
struct SinkShared {
    SinkShared(std::shared_ptr<const GstLibrary> gst, kesto_runtime::Sender<VideoFrame> frames,
               std::uint64_t max_frame_pixels)
        : gst(std::move(gst)), frames(std::move(frames)), max_frame_pixels(max_frame_pixels)
    {
    }

    const std::shared_ptr<const GstLibrary> gst;
    kesto_runtime::Sender<VideoFrame> frames;
    const std::uint64_t max_frame_pixels;
    std::shared_ptr<FramePool> pool = std::make_shared<FramePool>();
    std::atomic<std::uint64_t> dropped{0};
    // Stream time where the newest decoded frame ends, shown or not; -1 before the first.
    std::atomic<std::int64_t> frame_end_ms{-1};
    // A stream announced pictures too large to hold; the UI thread ends playback.
    std::atomic<bool> oversized{false};
    // The box frames are scaled to fit, width in the high half; 0 for the stream's own size.
    std::atomic<std::uint64_t> view_size{0};
    std::atomic<FrameWaker> waker{nullptr};
    FrameConverter converter{*gst}; // streaming thread only
};

// Where the newest sound played ends, in stream time; written by the sound's streaming thread.
struct SoundReach {
    explicit SoundReach(std::shared_ptr<const GstLibrary> gst) : gst(std::move(gst)) {}

    const std::shared_ptr<const GstLibrary> gst;
    std::atomic<std::int64_t> end_ms{-1};
    GstSegment segment{}; // streaming thread only
};

// An appsink whose samples become frames on `shared`'s channel (owning a reference to it).
GstElement* make_frame_sink(const GstLibrary& gst, const std::shared_ptr<SinkShared>& shared);
// Records in `reach` where the sound passing `tap` ends.
void watch_sound(const GstLibrary& gst, GstElement* tap, const std::shared_ptr<SoundReach>& reach);

} // namespace kesto_player::engine
