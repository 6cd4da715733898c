// Decoded pictures in every layout the frame sink accepts come out as the same ARGB words, at the
// stream's own size and scaled, whatever their sizes' parity and the target's row stride.
#include "frame_converter.hpp"
#include "gst_library.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kesto_player::engine {
namespace {

struct Rgb {
    int r, g, b;
};

// A picture in four flat quarters.
constexpr std::array<Rgb, 4> quarters{{{200, 30, 40}, {20, 180, 60}, {40, 50, 220}, {128, 128, 128}}};

Rgb colour_at(int x, int y, int width, int height)
{
    return quarters[std::size_t((2 * y >= height ? 2 : 0) + (2 * x >= width ? 1 : 0))];
}

// The colour as the stream's matrix and range encode it.
std::array<int, 3> yuv_of(Rgb c, const GstVideoColorimetry& colorimetry)
{
    bool hd = colorimetry.matrix == GST_VIDEO_COLOR_MATRIX_BT709;
    double kr = hd ? 0.2126 : 0.299, kb = hd ? 0.0722 : 0.114;
    double y = kr * c.r + (1 - kr - kb) * c.g + kb * c.b;
    double cb = (c.b - y) / (2 * (1 - kb)), cr = (c.r - y) / (2 * (1 - kr));
    bool full = colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255;
    double luma = full ? 1 : 219.0 / 255, chroma = full ? 1 : 224.0 / 255;
    auto clamp = [](double v) { return std::clamp(int(v + 0.5), 0, 255); };
    return {clamp((full ? 0 : 16) + y * luma), clamp(128 + cb * chroma), clamp(128 + cr * chroma)};
}

class FrameConverterTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto loaded = load_gstreamer();
        ASSERT_TRUE(loaded) << loaded.error();
        gst.emplace(*loaded);
        ASSERT_TRUE(gst->init_check(nullptr, nullptr, nullptr));
    }

    // The quarters picture laid out as `info` says, each sample written through its component's
    // offset and strides (so planar, semi-planar and packed layouts take the same path).
    GstBuffer* make_picture(const GstVideoInfo& info) const
    {
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
        GstMapInfo map;
        EXPECT_TRUE(gst_buffer_map(buffer, &map, GST_MAP_WRITE));
        const GstVideoFormatInfo* format = info.finfo;
        int width = GST_VIDEO_INFO_WIDTH(&info), height = GST_VIDEO_INFO_HEIGHT(&info);
        for (guint c = 0; c < GST_VIDEO_FORMAT_INFO_N_COMPONENTS(format); ++c) {
            guint8* first = map.data + GST_VIDEO_INFO_COMP_OFFSET(&info, c);
            int comp_width = GST_VIDEO_INFO_COMP_WIDTH(&info, c), comp_height = GST_VIDEO_INFO_COMP_HEIGHT(&info, c);
            for (int j = 0; j < comp_height; ++j) {
                for (int i = 0; i < comp_width; ++i) {
                    int x = std::min(width - 1, i * width / comp_width);
                    int y = std::min(height - 1, j * height / comp_height);
                    Rgb rgb = colour_at(x, y, width, height);
                    int value = c == 3                                 ? 255
                                : GST_VIDEO_FORMAT_INFO_IS_YUV(format) ? yuv_of(rgb, info.colorimetry)[c]
                                                                       : std::array<int, 3>{rgb.r, rgb.g, rgb.b}[c];
                    first[j * GST_VIDEO_INFO_COMP_STRIDE(&info, c) + i * GST_VIDEO_INFO_COMP_PSTRIDE(&info, c)] =
                        guint8(value);
                }
            }
        }
        gst_buffer_unmap(buffer, &map);
        return buffer;
    }

    std::optional<GstLibrary> gst;
};

TEST_F(FrameConverterTest, EveryAcceptedLayoutGivesTheSamePictureAtAnySizeAndStride)
{
    struct Source {
        GstVideoFormat format;
        // What the stream says of its colours; unset, what GStreamer assumes of a small picture
        // (studio-range BT.601).
        const char* colorimetry = nullptr;
    };
    const Source sources[] = {
        {GST_VIDEO_FORMAT_I420},
        {GST_VIDEO_FORMAT_YV12},
        {GST_VIDEO_FORMAT_NV12},
        {GST_VIDEO_FORMAT_NV21},
        {GST_VIDEO_FORMAT_Y42B},
        {GST_VIDEO_FORMAT_Y444},
        {GST_VIDEO_FORMAT_BGRA},
        {GST_VIDEO_FORMAT_BGRx},
        {GST_VIDEO_FORMAT_ARGB},
        {GST_VIDEO_FORMAT_xRGB},
        {GST_VIDEO_FORMAT_RGBA},
        {GST_VIDEO_FORMAT_RGBx},
        // HD streams' matrix, in studio and full range.
        {GST_VIDEO_FORMAT_I420, "bt709"},
        {GST_VIDEO_FORMAT_NV12, "1:3:5:1"},
    };
    struct Target {
        std::uint32_t width, height, stride;
    };
    struct Case {
        int width, height;
        std::vector<Target> targets;
    };
    // Sizes whose rows end mid-way through the scaler's blocks of eight pixels, odd and even heights;
    // the stream's own size (no scaling), smaller and larger, rows padded.
    const Case cases[] = {
        {31, 17, {{31, 17, 31}, {31, 17, 36}, {19, 11, 23}, {47, 25, 47}, {30, 16, 30}, {15, 9, 15}}},
        {30, 16, {{30, 16, 30}, {22, 12, 22}, {47, 26, 47}, {12, 6, 12}}},
    };
    constexpr std::uint32_t untouched = 0x12345678;
    // Words past the target's last row, which no conversion may write.
    constexpr std::size_t guard = 16;
    FrameConverter converter(*gst);
    for (const Case& size : cases) {
        for (const Source& s : sources) {
            GstVideoInfo info;
            gst_video_info_set_format(&info, s.format, guint(size.width), guint(size.height));
            if (s.colorimetry) ASSERT_TRUE(gst_video_colorimetry_from_string(&info.colorimetry, s.colorimetry));
            GstBuffer* source = make_picture(info);
            for (const Target& t : size.targets) {
                SCOPED_TRACE(testing::Message()
                             << gst_video_format_to_string(s.format) << " " << (s.colorimetry ? s.colorimetry : "")
                             << " " << size.width << "x" << size.height << " to " << t.width << "x" << t.height
                             << " in rows of " << t.stride);
                std::vector<std::uint32_t> pixels(std::size_t(t.stride) * t.height + guard, untouched);
                kesto_image::PixelView view{pixels.data(), t.width, t.height, t.stride};
                ASSERT_TRUE(converter.convert(info, source, view));
                // The middle of each quarter, away from where filtering blends them.
                for (std::uint32_t y : {t.height / 4, t.height * 3 / 4}) {
                    for (std::uint32_t x : {t.width / 4, t.width * 3 / 4}) {
                        Rgb want = colour_at(int(x), int(y), int(t.width), int(t.height));
                        std::uint32_t got = view.row(y)[x];
                        EXPECT_EQ(got >> 24, 0xffu) << x << "," << y;
                        EXPECT_NEAR(int(got >> 16 & 0xff), want.r, 4) << x << "," << y;
                        EXPECT_NEAR(int(got >> 8 & 0xff), want.g, 4) << x << "," << y;
                        EXPECT_NEAR(int(got & 0xff), want.b, 4) << x << "," << y;
                    }
                }
                // Every pixel written, the last column and row included.
                for (std::uint32_t y = 0; y < t.height; ++y) {
                    for (std::uint32_t x = 0; x < t.width; ++x)
                        ASSERT_EQ(view.row(y)[x] >> 24, 0xffu) << "not written at " << x << "," << y;
                    for (std::uint32_t x = t.width; x < t.stride; ++x)
                        ASSERT_EQ(view.row(y)[x], untouched) << "written past the row at " << x << "," << y;
                }
                for (std::size_t i = std::size_t(t.stride) * t.height; i < pixels.size(); ++i)
                    ASSERT_EQ(pixels[i], untouched) << "written past the last row";
            }
            gst_buffer_unref(source);
        }
    }
}

TEST_F(FrameConverterTest, ALayoutItCannotReadOrAnUnusableTargetIsRefused)
{
    FrameConverter converter(*gst);
    GstVideoInfo gray;
    gst_video_info_set_format(&gray, GST_VIDEO_FORMAT_GRAY8, 8, 8);
    GstBuffer* source = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&gray), nullptr);
    std::vector<std::uint32_t> pixels(64);
    EXPECT_FALSE(converter.convert(gray, source, {pixels.data(), 8, 8, 8}));
    GstVideoInfo i420;
    gst_video_info_set_format(&i420, GST_VIDEO_FORMAT_I420, 8, 8);
    EXPECT_FALSE(converter.convert(i420, source, {pixels.data(), 8, 8, 7})) << "rows narrower than the picture";
    EXPECT_FALSE(converter.convert(i420, source, {pixels.data(), 0, 8, 8})) << "an empty picture";
    gst_buffer_unref(source);
}

} // namespace
} // namespace kesto_player::engine
