#pragma once

#include "gst_library.hpp"
#include "yuv420_to_argb.hpp"

#include <kesto_image/image.hpp>

#include <cstdint>
#include <vector>

namespace kesto_player::engine {

// Turns decoded pictures into the UI's pixel layout at the size they are shown at. 4:2:0 pictures
// (what decoders give) are scaled in their own layout and then converted at the drawn size; the
// others go in one pass. Streaming thread only.
class FrameConverter {
public:
    explicit FrameConverter(const GstLibrary& gst) : gst_(gst), to_argb_(gst) {}
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;
    ~FrameConverter();

    // Writes `source` (laid out as `input`, one of the layouts the frame sink accepts) into `target`,
    // scaled to the target's size; false when the scaler could not.
    bool convert(const GstVideoInfo& input, GstBuffer* source, const kesto_image::PixelView& target);

private:
    bool convert_yuv420(const GstVideoInfo& input, const GstVideoFrame& frame, const kesto_image::PixelView& target);
    bool convert_whole(const GstVideoInfo& input, const GstVideoFrame& frame, const kesto_image::PixelView& target);
    // The scaler for `input` to `width`×`height` in `output`, made again only when any changed.
    SwsContext* scaler_for(const GstVideoInfo& input, int width, int height, AVPixelFormat output);

    const GstLibrary& gst_;
    SwsContext* scaler_ = nullptr;
    // What `scaler_` was made for.
    GstVideoInfo input_{};
    int width_ = 0;
    int height_ = 0;
    AVPixelFormat output_ = AV_PIX_FMT_NONE;
    Yuv420ToArgb to_argb_;
    // 4:2:0 planes at the drawn size, between the scaler and `to_argb_`.
    std::vector<std::uint8_t> scaled_;
};

} // namespace kesto_player::engine
