#include "frame_converter.hpp"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <array>
#include <climits>

namespace kesto_player::engine {
namespace {

// The scaler's name for each layout the frame sink accepts; planar YUV is handed over as Y, U, V
// whatever the order of its planes (YV12 is I420 with V first).
AVPixelFormat pixel_format_of(GstVideoFormat format)
{
    switch (format) {
    case GST_VIDEO_FORMAT_I420:
    case GST_VIDEO_FORMAT_YV12: return AV_PIX_FMT_YUV420P;
    case GST_VIDEO_FORMAT_NV12: return AV_PIX_FMT_NV12;
    case GST_VIDEO_FORMAT_NV21: return AV_PIX_FMT_NV21;
    case GST_VIDEO_FORMAT_Y42B: return AV_PIX_FMT_YUV422P;
    case GST_VIDEO_FORMAT_Y444: return AV_PIX_FMT_YUV444P;
    case GST_VIDEO_FORMAT_BGRA: return AV_PIX_FMT_BGRA;
    case GST_VIDEO_FORMAT_BGRx: return AV_PIX_FMT_BGR0;
    case GST_VIDEO_FORMAT_ARGB: return AV_PIX_FMT_ARGB;
    case GST_VIDEO_FORMAT_xRGB: return AV_PIX_FMT_0RGB;
    case GST_VIDEO_FORMAT_RGBA: return AV_PIX_FMT_RGBA;
    case GST_VIDEO_FORMAT_RGBx: return AV_PIX_FMT_RGB0;
    default: return AV_PIX_FMT_NONE;
    }
}

int colorspace_of(GstVideoColorMatrix matrix)
{
    switch (matrix) {
    case GST_VIDEO_COLOR_MATRIX_BT709: return SWS_CS_ITU709;
    case GST_VIDEO_COLOR_MATRIX_FCC: return SWS_CS_FCC;
    case GST_VIDEO_COLOR_MATRIX_SMPTE240M: return SWS_CS_SMPTE240M;
    case GST_VIDEO_COLOR_MATRIX_BT2020: return SWS_CS_BT2020;
    default: return SWS_CS_ITU601;
    }
}

bool same_source(const GstVideoInfo& a, const GstVideoInfo& b)
{
    return GST_VIDEO_INFO_FORMAT(&a) == GST_VIDEO_INFO_FORMAT(&b) &&
           GST_VIDEO_INFO_WIDTH(&a) == GST_VIDEO_INFO_WIDTH(&b) &&
           GST_VIDEO_INFO_HEIGHT(&a) == GST_VIDEO_INFO_HEIGHT(&b) && a.colorimetry.matrix == b.colorimetry.matrix &&
           a.colorimetry.range == b.colorimetry.range;
}

} // namespace

FrameConverter::~FrameConverter()
{
    if (context_) gst_.sws_free(context_);
}

SwsContext* FrameConverter::context_for(const GstVideoInfo& input, int width, int height)
{
    if (context_ && width == width_ && height == height_ && same_source(input, input_)) return context_;
    AVPixelFormat format = pixel_format_of(GST_VIDEO_INFO_FORMAT(&input));
    if (format == AV_PIX_FMT_NONE) return nullptr;
    // Bilinear filtering widened to the scale factor: smooth when shrinking, at half the cost of
    // bicubic. Down to three quarters of the size, or growing, two taps lose nothing one sees and
    // cost a sixth less of playback's CPU (720p shown 1040 wide). The target is Cairo's
    // native-endian ARGB word.
    int source_width = GST_VIDEO_INFO_WIDTH(&input), source_height = GST_VIDEO_INFO_HEIGHT(&input);
    bool mild = 4 * width >= 3 * source_width && 4 * height >= 3 * source_height;
    context_ = gst_.sws_cached_context(context_, source_width, source_height, format, width, height, AV_PIX_FMT_RGB32,
                                       mild ? SWS_FAST_BILINEAR : SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!context_) return nullptr;
    const int* matrix = gst_.sws_coefficients(colorspace_of(input.colorimetry.matrix));
    bool full_range = input.colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255;
    gst_.sws_set_colorspace(context_, matrix, full_range ? 1 : 0, matrix, 1, 0, 1 << 16, 1 << 16);
    input_ = input;
    width_ = width;
    height_ = height;
    return context_;
}

bool FrameConverter::convert(const GstVideoInfo& input, GstBuffer* source, const kesto_image::PixelView& target)
{
    if (target.width == 0 || target.height == 0 || target.width > INT_MAX || target.height > INT_MAX ||
        target.stride < target.width || target.stride > INT_MAX / 4)
        return false;
    SwsContext* context = context_for(input, int(target.width), int(target.height));
    if (!context) return false;
    GstVideoFrame frame;
    if (!gst_.video_frame_map(&frame, const_cast<GstVideoInfo*>(&input), source, GST_MAP_READ)) return false;
    std::array<const std::uint8_t*, 4> planes{};
    std::array<int, 4> strides{};
    if (GST_VIDEO_INFO_IS_YUV(&input) && GST_VIDEO_FRAME_N_PLANES(&frame) == 3) {
        for (int c = 0; c < 3; ++c) {
            planes[std::size_t(c)] = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(&frame, c));
            strides[std::size_t(c)] = GST_VIDEO_FRAME_COMP_STRIDE(&frame, c);
        }
    } else {
        for (guint p = 0; p < GST_VIDEO_FRAME_N_PLANES(&frame) && p < planes.size(); ++p) {
            planes[p] = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, p));
            strides[p] = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, p);
        }
    }
    std::array<std::uint8_t*, 4> out{reinterpret_cast<std::uint8_t*>(target.data)};
    std::array<int, 4> out_strides{int(target.stride * 4)};
    int rows = gst_.sws_run(context, planes.data(), strides.data(), 0, GST_VIDEO_INFO_HEIGHT(&input), out.data(),
                            out_strides.data());
    gst_.video_frame_unmap(&frame);
    return rows == int(target.height);
}

} // namespace kesto_player::engine
