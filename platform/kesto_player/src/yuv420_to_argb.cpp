/*
 * Converts a 4:2:0 picture in up to three passes: the whole blocks straight into the target, then
 * the leftover columns and a last odd row by way of spare_. A 31x17 picture is split into 16x16,
 * 15x16 and one row of 31. Each pass keeps a converter of its own, so pictures of a steady size
 * and colours reuse all three instead of remaking one at every pass. Callers check readable first,
 * because convert reads whole blocks without testing the strides again.
 */
#include "yuv420_to_argb.hpp"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <cstring>

namespace kesto_player::engine {
namespace {

constexpr int block = 16;

int whole_blocks(int width) { return (width + block - 1) / block * block; }

// `planes` from column `x` (even) and row `y` (even) on.
Yuv420Planes from(const Yuv420Planes& planes, int x, int y)
{
    Yuv420Planes moved = planes;
    moved.data[0] += std::ptrdiff_t(y) * planes.strides[0] + x;
    // Chroma has one sample for every two columns and rows, hence the even offsets: column 16 is
    // byte 16 of luma but byte 8 of U and V.
    for (std::size_t c = 1; c < 3; ++c) moved.data[c] += std::ptrdiff_t(y / 2) * planes.strides[c] + x / 2;
    return moved;
}

} // namespace

Yuv420ToArgb::~Yuv420ToArgb()
{
    for (Made* made : {&blocks_, &rest_, &last_})
        if (made->context) gst_.sws_free(made->context);
}

bool Yuv420ToArgb::readable(const Yuv420Planes& planes, int width)
{
    int luma = whole_blocks(width);
    return planes.strides[0] >= luma && planes.strides[1] >= luma / 2 && planes.strides[2] >= luma / 2;
}

SwsContext* Yuv420ToArgb::converter(Made& made, int width, int height, YuvColours colours)
{
    if (made.context && made.width == width && made.height == height && made.colours == colours) return made.context;
    // Unscaled, so the flags choose nothing; the even height is what takes the fast converter.
    made.context = gst_.context_for(made.context, width, height, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_RGB32,
                                    SWS_POINT, colours.colorspace, colours.full_range, true);
    // With the context null the test above cannot match, so the next call tries again.
    if (!made.context) return nullptr;
    made.width = width;
    made.height = height;
    made.colours = colours;
    return made.context;
}

bool Yuv420ToArgb::run(Made& made, const Yuv420Planes& planes, int width, int rows, YuvColours colours,
                       std::uint32_t* out, std::size_t out_stride)
{
    SwsContext* context = converter(made, width, rows, colours);
    if (!context) return false;
    std::array<const std::uint8_t*, 4> in{planes.data[0], planes.data[1], planes.data[2]};
    std::array<int, 4> in_strides{planes.strides[0], planes.strides[1], planes.strides[2]};
    std::array<std::uint8_t*, 4> to{reinterpret_cast<std::uint8_t*>(out)};
    std::array<int, 4> to_strides{int(out_stride * 4)};
    return gst_.sws_run(context, in.data(), in_strides.data(), 0, rows, to.data(), to_strides.data()) == rows;
}

bool Yuv420ToArgb::convert(const Yuv420Planes& planes, YuvColours colours, const kesto_image::PixelView& target)
{
    int width = int(target.width), height = int(target.height);
    int pairs = height & ~1;
    int in_blocks = width / block * block, rest = width - in_blocks;
    if (pairs > 0 && in_blocks > 0 && !run(blocks_, planes, in_blocks, pairs, colours, target.data, target.stride))
        return false;
    if (pairs > 0 && rest > 0) {
        // Rows here are a full block apart, which leaves room for the pixels written beyond
        // `rest`; only `rest` of them are copied on, so the target's padding stays untouched.
        spare_.resize(std::size_t(block) * std::size_t(pairs));
        if (!run(rest_, from(planes, in_blocks, 0), rest, pairs, colours, spare_.data(), block)) return false;
        for (int y = 0; y < pairs; ++y)
            std::memcpy(target.row(std::uint32_t(y)) + in_blocks, spare_.data() + std::size_t(y) * block,
                        std::size_t(rest) * 4);
    }
    if (pairs == height) return true;
    // A last odd row is converted as a pair of itself, from a copy: the scaler takes no row stride of 0.
    int padded = whole_blocks(width);
    // `pairs` is even, so the odd row has a chroma row of its own, which serves both rows of the
    // made-up pair; only luma needs doubling.
    Yuv420Planes last = from(planes, 0, pairs);
    last_luma_.resize(std::size_t(padded) * 2);
    std::memcpy(last_luma_.data(), last.data[0], std::size_t(padded));
    std::memcpy(last_luma_.data() + padded, last.data[0], std::size_t(padded));
    last.data[0] = last_luma_.data();
    last.strides[0] = padded;
    spare_.resize(std::size_t(padded) * 2);
    if (!run(last_, last, width, 2, colours, spare_.data(), std::size_t(padded))) return false;
    // Both converted rows show the same line, so the first is enough, cut back from the padded
    // width.
    std::memcpy(target.row(std::uint32_t(pairs)), spare_.data(), std::size_t(width) * 4);
    return true;
}

} // namespace kesto_player::engine
