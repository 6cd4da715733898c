#include "frame_converter.hpp"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <array>
#include <climits>
#include <utility>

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

// The frame's planes as the scaler takes them: planar YUV as Y, U, V whatever the order of its planes.
std::pair<std::array<const std::uint8_t*, 4>, std::array<int, 4>> planes_of(const GstVideoInfo& input,
                                                                            const GstVideoFrame& frame)
{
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
    return {planes, strides};
}

bool is_yuv420(GstVideoFormat format)
{
    return format == GST_VIDEO_FORMAT_I420 || format == GST_VIDEO_FORMAT_YV12 || format == GST_VIDEO_FORMAT_NV12 ||
           format == GST_VIDEO_FORMAT_NV21;
}

// Rows of `width` samples padded to whole cache lines.
int row_bytes(int width) { return (width + 63) / 64 * 64; }

} // namespace

FrameConverter::~FrameConverter()
{
    if (scaler_) gst_.sws_free(scaler_);
}

SwsContext* FrameConverter::scaler_for(const GstVideoInfo& input, int width, int height, AVPixelFormat output)
{
    if (scaler_ && width == width_ && height == height_ && output == output_ && same_source(input, input_))
        return scaler_;
    AVPixelFormat format = pixel_format_of(GST_VIDEO_INFO_FORMAT(&input));
    if (format == AV_PIX_FMT_NONE) return nullptr;
    // Bilinear filtering widened to the scale factor: smooth when shrinking, at half the cost of
    // bicubic. Down to three quarters of the size, or growing, two taps lose nothing one sees and
    // cost a sixth less of playback's CPU (720p shown 1040 wide).
    int source_width = GST_VIDEO_INFO_WIDTH(&input), source_height = GST_VIDEO_INFO_HEIGHT(&input);
    bool mild = 4 * width >= 3 * source_width && 4 * height >= 3 * source_height;
    int flags = mild ? SWS_FAST_BILINEAR : SWS_BILINEAR;
    // Unscaled planar YUV into words would take the fast converter, which reads and writes whole
    // blocks past the ends of rows; 4:2:0 goes through `to_argb_` instead, the rarer layouts take the
    // exact converter.
    if (output == AV_PIX_FMT_RGB32 && width == source_width && height == source_height) flags |= SWS_ACCURATE_RND;
    bool full_range = input.colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255;
    // Planes keep the stream's range; the window's words span the full byte.
    scaler_ = gst_.context_for(scaler_, source_width, source_height, format, width, height, output, flags,
                               colorspace_of(input.colorimetry.matrix), full_range,
                               output == AV_PIX_FMT_YUV420P ? full_range : true);
    if (!scaler_) return nullptr;
    input_ = input;
    width_ = width;
    height_ = height;
    output_ = output;
    return scaler_;
}

bool FrameConverter::convert(const GstVideoInfo& input, GstBuffer* source, const kesto_image::PixelView& target)
{
    if (target.width == 0 || target.height == 0 || target.width > INT_MAX / 4 || target.height > INT_MAX ||
        target.stride < target.width || target.stride > INT_MAX / 4)
        return false;
    if (pixel_format_of(GST_VIDEO_INFO_FORMAT(&input)) == AV_PIX_FMT_NONE) return false;
    GstVideoFrame frame;
    if (!gst_.video_frame_map(&frame, const_cast<GstVideoInfo*>(&input), source, GST_MAP_READ)) return false;
    bool done = is_yuv420(GST_VIDEO_INFO_FORMAT(&input)) ? convert_yuv420(input, frame, target)
                                                         : convert_whole(input, frame, target);
    gst_.video_frame_unmap(&frame);
    return done;
}

// Scaling to the drawn size in the picture's own layout and then converting at that size costs
// under three quarters of one pass (whose output stage blends rows and converts eight pixels at a
// time). A pair of rows shares its chroma row, as it does at the stream's own size.
bool FrameConverter::convert_yuv420(const GstVideoInfo& input, const GstVideoFrame& frame,
                                    const kesto_image::PixelView& target)
{
    int width = int(target.width), height = int(target.height);
    auto format = GST_VIDEO_INFO_FORMAT(&input);
    auto [in, in_strides] = planes_of(input, frame);
    Yuv420Planes planes{{in[0], in[1], in[2]}, {in_strides[0], in_strides[1], in_strides[2]}};
    bool planar = format == GST_VIDEO_FORMAT_I420 || format == GST_VIDEO_FORMAT_YV12;
    bool as_it_is = planar && width == GST_VIDEO_INFO_WIDTH(&input) && height == GST_VIDEO_INFO_HEIGHT(&input) &&
                    Yuv420ToArgb::readable(planes, width);
    if (!as_it_is) {
        SwsContext* scaler = scaler_for(input, width, height, AV_PIX_FMT_YUV420P);
        if (!scaler) return false;
        int luma = row_bytes(width), chroma = row_bytes((width + 1) / 2);
        std::size_t luma_size = std::size_t(luma) * std::size_t(height);
        std::size_t chroma_size = std::size_t(chroma) * std::size_t((height + 1) / 2);
        scaled_.resize(luma_size + 2 * chroma_size);
        std::array<std::uint8_t*, 4> out{scaled_.data(), scaled_.data() + luma_size,
                                         scaled_.data() + luma_size + chroma_size};
        std::array<int, 4> out_strides{luma, chroma, chroma};
        if (gst_.sws_run(scaler, in.data(), in_strides.data(), 0, GST_VIDEO_INFO_HEIGHT(&input), out.data(),
                         out_strides.data()) != height)
            return false;
        planes = {{out[0], out[1], out[2]}, {luma, chroma, chroma}};
    }
    YuvColours colours{colorspace_of(input.colorimetry.matrix), input.colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255};
    return to_argb_.convert(planes, colours, target);
}

bool FrameConverter::convert_whole(const GstVideoInfo& input, const GstVideoFrame& frame,
                                   const kesto_image::PixelView& target)
{
    // The target is Cairo's native-endian ARGB word.
    SwsContext* scaler = scaler_for(input, int(target.width), int(target.height), AV_PIX_FMT_RGB32);
    if (!scaler) return false;
    auto [in, in_strides] = planes_of(input, frame);
    std::array<std::uint8_t*, 4> out{reinterpret_cast<std::uint8_t*>(target.data)};
    std::array<int, 4> out_strides{int(target.stride * 4)};
    int rows = gst_.sws_run(scaler, in.data(), in_strides.data(), 0, GST_VIDEO_INFO_HEIGHT(&input), out.data(),
                            out_strides.data());
    return rows == int(target.height);
}

} // namespace kesto_player::engine
