#pragma once

#include "gst_library.hpp"

#include <kesto_image/image.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace kesto_player::engine {

// Planar 4:2:0 samples (Y, U, V) and the bytes from one row of each plane to the next.
struct Yuv420Planes {
    std::array<const std::uint8_t*, 3> data{};
    std::array<int, 3> strides{};
};

// What the samples' numbers mean: the matrix (SWS_CS_*) and whether they span the full byte.
struct YuvColours {
    int colorspace = SWS_CS_ITU601;
    bool full_range = false;

    bool operator==(const YuvColours&) const = default;
};

// Turns 4:2:0 planes of the target's own size into ARGB words through the scaler's unscaled
// converter, several times cheaper than its scaling output. That converter takes pairs of rows and
// writes whole blocks of 16 pixels, past the end of a row that ends mid-block (or leaves its last
// pixels unwritten when the row's stride is short): the whole blocks are written in place, the
// columns after them and a last odd row through small buffers. Streaming thread only.
class Yuv420ToArgb {
public:
    explicit Yuv420ToArgb(const GstLibrary& gst) : gst_(gst) {}
    Yuv420ToArgb(const Yuv420ToArgb&) = delete;
    Yuv420ToArgb& operator=(const Yuv420ToArgb&) = delete;
    ~Yuv420ToArgb();

    // Whether `planes` of a `width`-pixel picture can be read a whole block at a time: each plane's
    // rows hold the samples of a width rounded up to the block.
    static bool readable(const Yuv420Planes& planes, int width);
    // Writes `planes` (as large as `target`, `readable`) into `target`; false when the converter could not.
    bool convert(const Yuv420Planes& planes, YuvColours colours, const kesto_image::PixelView& target);

private:
    // A converter and what it was made for.
    struct Made {
        SwsContext* context = nullptr;
        int width = 0;
        int height = 0;
        YuvColours colours;
    };
    // `made`'s converter, made again when the size or colours differ.
    SwsContext* converter(Made& made, int width, int height, YuvColours colours);
    // Converts `rows` rows of `width` pixels from `planes` into `out` (rows of `out_stride` words).
    bool run(Made& made, const Yuv420Planes& planes, int width, int rows, YuvColours colours, std::uint32_t* out,
             std::size_t out_stride);

    const GstLibrary& gst_;
    // The whole blocks of the rows in pairs, the columns after them, and a last odd row.
    Made blocks_;
    Made rest_;
    Made last_;
    std::vector<std::uint32_t> spare_;
    std::vector<std::uint8_t> last_luma_;
};

} // namespace kesto_player::engine
