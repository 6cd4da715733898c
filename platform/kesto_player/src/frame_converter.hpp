#pragma once

#include "gst_library.hpp"

#include <kesto_image/image.hpp>

namespace kesto_player::engine {

// Turns decoded pictures into the UI's pixel layout at the size they are shown at, in one pass from
// the decoder's own layout. Streaming thread only.
class FrameConverter {
public:
    explicit FrameConverter(const GstLibrary& gst) : gst_(gst) {}
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;
    ~FrameConverter();

    // Writes `source` (laid out as `input`, one of the layouts the frame sink accepts) into `target`,
    // scaled to the target's size; false when the scaler could not.
    bool convert(const GstVideoInfo& input, GstBuffer* source, const kesto_image::PixelView& target);

private:
    // The scaler for `input` to `width`×`height`, made again only when either changed.
    SwsContext* context_for(const GstVideoInfo& input, int width, int height);

    const GstLibrary& gst_;
    SwsContext* context_ = nullptr;
    // What `context_` was made for.
    GstVideoInfo input_{};
    int width_ = 0;
    int height_ = 0;
};

} // namespace kesto_player::engine
