#include "frame_converter.hpp"

namespace kesto_player::engine {

FrameConverter::~FrameConverter()
{
    if (scaler_.converter) gst_.video_converter_free(scaler_.converter);
    if (colour_.converter) gst_.video_converter_free(colour_.converter);
    if (scaled_) gst_.unref(scaled_);
}

GstVideoConverter* FrameConverter::step_for(Step& step, const GstVideoInfo& input, const GstVideoInfo& output,
                                            GstStructure* options)
{
    if (step.converter && gst_.video_info_is_equal(&step.input, &input) &&
        gst_.video_info_is_equal(&step.output, &output)) {
        if (options) gst_.structure_free(options);
        return step.converter;
    }
    if (step.converter) gst_.video_converter_free(step.converter);
    // Takes the options.
    step.converter =
        gst_.video_converter_new(const_cast<GstVideoInfo*>(&input), const_cast<GstVideoInfo*>(&output), options);
    step.input = input;
    step.output = output;
    return step.converter;
}

bool FrameConverter::run(GstVideoConverter* converter, const GstVideoInfo& input, GstBuffer* source,
                         const GstVideoInfo& output, GstBuffer* target)
{
    if (!converter) return false;
    GstVideoFrame from, to;
    if (!gst_.video_frame_map(&from, const_cast<GstVideoInfo*>(&input), source, GST_MAP_READ)) return false;
    bool done = false;
    if (gst_.video_frame_map(&to, const_cast<GstVideoInfo*>(&output), target, GST_MAP_WRITE)) {
        gst_.video_converter_frame(converter, &from, &to);
        gst_.video_frame_unmap(&to);
        done = true;
    }
    gst_.video_frame_unmap(&from);
    return done;
}

bool FrameConverter::scale(const GstVideoInfo& input, GstBuffer* source, const GstVideoInfo& scaled)
{
    if (!scaled_ || gst_.buffer_get_size(scaled_) != GST_VIDEO_INFO_SIZE(&scaled)) {
        if (scaled_) gst_.unref(scaled_);
        scaled_ = gst_.buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&scaled), nullptr);
        if (!scaled_) return false;
    }
    // Linear filtering widened to the scale factor: smooth when shrinking, at half the cost of cubic.
    // Down to three quarters of the size two taps lose nothing one sees, and take GStreamer's
    // two-tap paths instead of its general one (a fifth less CPU for 720p shown at 1040 wide).
    bool mild = 4 * GST_VIDEO_INFO_WIDTH(&scaled) >= 3 * GST_VIDEO_INFO_WIDTH(&input) &&
                4 * GST_VIDEO_INFO_HEIGHT(&scaled) >= 3 * GST_VIDEO_INFO_HEIGHT(&input);
    GstStructure* options =
        gst_.structure_new("options", GST_VIDEO_CONVERTER_OPT_RESAMPLER_METHOD, gst_.video_resampler_method_get_type(),
                           GST_VIDEO_RESAMPLER_METHOD_LINEAR, GST_VIDEO_CONVERTER_OPT_RESAMPLER_TAPS, G_TYPE_UINT,
                           guint(mild ? 2 : 0), nullptr);
    return run(step_for(scaler_, input, scaled, options), input, source, scaled, scaled_);
}

bool FrameConverter::convert(const GstVideoInfo& input, GstBuffer* source, const GstVideoInfo& output,
                             GstBuffer* target)
{
    const GstVideoInfo* from = &input;
    GstBuffer* pixels = source;
    GstVideoInfo scaled;
    bool resized = GST_VIDEO_INFO_WIDTH(&input) != GST_VIDEO_INFO_WIDTH(&output) ||
                   GST_VIDEO_INFO_HEIGHT(&input) != GST_VIDEO_INFO_HEIGHT(&output);
    if (resized) {
        gst_.video_info_set_interlaced_format(
            &scaled, GST_VIDEO_INFO_FORMAT(&input), GST_VIDEO_INFO_INTERLACE_MODE(&input),
            guint(GST_VIDEO_INFO_WIDTH(&output)), guint(GST_VIDEO_INFO_HEIGHT(&output)));
        scaled.colorimetry = input.colorimetry;
        scaled.chroma_site = input.chroma_site;
        GST_VIDEO_INFO_FPS_N(&scaled) = GST_VIDEO_INFO_FPS_N(&input);
        GST_VIDEO_INFO_FPS_D(&scaled) = GST_VIDEO_INFO_FPS_D(&input);
        GST_VIDEO_INFO_PAR_N(&scaled) = GST_VIDEO_INFO_PAR_N(&output);
        GST_VIDEO_INFO_PAR_D(&scaled) = GST_VIDEO_INFO_PAR_D(&output);
        if (!scale(input, source, scaled)) return false;
        from = &scaled;
        pixels = scaled_;
    }
    // Eight bits in, eight bits out: dithering would only cost time.
    GstStructure* options = gst_.structure_new("options", GST_VIDEO_CONVERTER_OPT_DITHER_METHOD,
                                               gst_.video_dither_method_get_type(), GST_VIDEO_DITHER_NONE, nullptr);
    return run(step_for(colour_, *from, output, options), *from, pixels, output, target);
}

} // namespace kesto_player::engine
