#pragma once

#include "gst_library.hpp"

namespace kesto_player::engine {

// Turns decoded pictures into the UI's pixel layout at the size they are shown at. A picture that
// changes size is scaled first in the decoder's own layout (for 4:2:0, half the samples, and paths
// that GStreamer vectorises) and then converted at the small size: about a third of the work of
// scaling the converted pixels in one pass. Streaming thread only.
class FrameConverter {
public:
    explicit FrameConverter(const GstLibrary& gst) : gst_(gst) {}
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;
    ~FrameConverter();

    // Writes `source` (laid out as `input`) into `target` (laid out as `output`); false when
    // GStreamer could not.
    bool convert(const GstVideoInfo& input, GstBuffer* source, const GstVideoInfo& output, GstBuffer* target);

private:
    bool scale(const GstVideoInfo& input, GstBuffer* source, const GstVideoInfo& scaled);
    bool run(GstVideoConverter* converter, const GstVideoInfo& input, GstBuffer* source, const GstVideoInfo& output,
             GstBuffer* target);

    struct Step {
        GstVideoConverter* converter = nullptr;
        GstVideoInfo input{};
        GstVideoInfo output{};
    };
    // The converter for `input` to `output`, made again only when either changed.
    GstVideoConverter* step_for(Step& step, const GstVideoInfo& input, const GstVideoInfo& output,
                                GstStructure* options);

    const GstLibrary& gst_;
    Step scaler_;
    Step colour_;
    GstBuffer* scaled_ = nullptr;
};

} // namespace kesto_player::engine
