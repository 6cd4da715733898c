/*
 * Turns what GStreamer's streaming threads produce into frames and times that the UI thread picks
 * up. The appsink's two callbacks each pull a sample, run it through `deliver` and release it;
 * `deliver` checks the size, scales and converts into a pooled picture, sends it on the channel
 * and then wakes the UI. Sound takes a separate path: a pad probe keeps the current segment and
 * stores where each buffer ends. Both paths hold their shared state through a heap-allocated
 * `shared_ptr` given to GStreamer along with its release function, so the state outlives the
 * caller for as long as callbacks can run.
 */
#include "gst_frames.hpp"

#include <algorithm>
#include <cmath>

namespace kesto_player::engine {
namespace {

// Decoded layouts taken as they come; anything else is converted to one of them upstream.
constexpr const char* sink_caps =
    "video/x-raw,format=(string){I420,YV12,NV12,NV21,Y42B,Y444,BGRA,BGRx,ARGB,xRGB,RGBA,RGBx}";

// The picture's own size, or the largest of its shape (pixel aspect ratio applied) within the box.
std::pair<int, int> output_size(const GstVideoInfo& input, std::uint64_t view_size)
{
    int width = GST_VIDEO_INFO_WIDTH(&input), height = GST_VIDEO_INFO_HEIGHT(&input);
    // Width and height travel in one 64-bit value so a single atomic load can't mix an old width
    // with a new height.
    auto box_width = double(view_size >> 32), box_height = double(view_size & 0xFFFFFFFFu);
    if (box_width < 1 || box_height < 1) return {width, height};
    int par_n = GST_VIDEO_INFO_PAR_N(&input), par_d = GST_VIDEO_INFO_PAR_D(&input);
    double shown_width = par_n > 0 && par_d > 0 ? double(width) * par_n / par_d : double(width);
    // The tighter side decides: 720x576 with 16:15 pixels is shown as 768x576, and in a 1280x720
    // box k is min(1.67, 1.25), giving 960x720.
    double k = std::min(box_width / shown_width, box_height / double(height));
    // Rounding must neither pass the box nor reach zero: 2000x2 in a 100x100 box has a scaled
    // height of 0.1, which becomes 1.
    return {std::clamp(int(std::lround(shown_width * k)), 1, int(box_width)),
            std::clamp(int(std::lround(double(height) * k)), 1, int(box_height))};
}

std::int64_t stream_time_ms(const GstLibrary& gst, GstSample* sample, GstClockTime pts)
{
    if (!GST_CLOCK_TIME_IS_VALID(pts)) return 0;
    if (const GstSegment* segment = gst.sample_get_segment(sample)) {
        // Stream time is the position within the media, which is what survives a seek. A timestamp
        // the segment can't place keeps its raw value.
        GstClockTime stream = gst.segment_to_stream_time(segment, GST_FORMAT_TIME, pts);
        if (GST_CLOCK_TIME_IS_VALID(stream)) pts = stream;
    }
    return std::int64_t(pts / GST_MSECOND);
}

// A picture lasts until the next one: a still held for seconds ends seconds after it starts.
std::int64_t frame_end_ms(const GstLibrary& gst, GstSample* sample, GstBuffer* buffer)
{
    GstClockTime pts = GST_BUFFER_PTS(buffer);
    GstClockTime duration = GST_BUFFER_DURATION(buffer);
    // Without a duration the start has to stand in for the end.
    if (!GST_CLOCK_TIME_IS_VALID(pts) || !GST_CLOCK_TIME_IS_VALID(duration)) return stream_time_ms(gst, sample, pts);
    return stream_time_ms(gst, sample, pts + duration);
}

// Streaming thread: the decoder's picture is scaled to the size it is shown at and converted
// straight into the memory the UI paints, so the UI paints it as a plain copy.
void deliver(GstSample* sample, SinkShared& shared)
{
    const GstLibrary& gst = *shared.gst;
    // Caps and buffer are borrowed from the sample, so they hold only until the callback releases
    // it.
    GstCaps* caps = gst.sample_get_caps(sample);
    GstBuffer* buffer = gst.sample_get_buffer(sample);
    GstVideoInfo input;
    if (!caps || !buffer || !gst.video_info_from_caps(&input, caps)) return;
    auto width = std::uint32_t(GST_VIDEO_INFO_WIDTH(&input));
    auto height = std::uint32_t(GST_VIDEO_INFO_HEIGHT(&input));
    // The product is taken in 64 bits so that huge announced sizes can't wrap below the limit.
    if (width == 0 || height == 0 || std::uint64_t(width) * height > shared.max_frame_pixels ||
        width > kesto_image::max_image_side || height > kesto_image::max_image_side) {
        shared.oversized.store(true, std::memory_order_relaxed);
        return;
    }
    auto [out_width, out_height] = output_size(input, shared.view_size.load(std::memory_order_relaxed));
    // Scaling up can pass the pixel limit even when the source did not; the stream's own size was
    // checked above, so it is the fallback.
    if (std::uint64_t(out_width) * std::uint64_t(out_height) > shared.max_frame_pixels) {
        out_width = int(width);
        out_height = int(height);
    }
    auto picture = shared.pool->take(std::uint32_t(out_width), std::uint32_t(out_height));
    picture->opaque = !GST_VIDEO_INFO_HAS_ALPHA(&input);
    if (!shared.converter.convert(input, buffer, kesto_image::view_of(*picture))) {
        shared.dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    VideoFrame frame{shared.pool->share(std::move(picture)), stream_time_ms(gst, sample, GST_BUFFER_PTS(buffer))};
    // Stored before the send, so a picture the channel turns away still moves the end forward.
    shared.frame_end_ms.store(frame_end_ms(gst, sample, buffer), std::memory_order_relaxed);
    if (!shared.frames.try_send(std::move(frame))) {
        shared.dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // Waking comes after the send, so the UI finds the frame waiting. The waker is null until one
    // is set.
    if (FrameWaker wake = shared.waker.load(std::memory_order_relaxed)) wake();
}

GstFlowReturn on_sample(GstAppSink* sink, gpointer data)
{
    SinkShared& shared = **static_cast<std::shared_ptr<SinkShared>*>(data);
    // The pull gives a reference that must be released here; it gives null at end of stream or
    // when the sink stops, which is no error.
    if (GstSample* sample = shared.gst->app_sink_pull_sample(sink)) {
        deliver(sample, shared);
        shared.gst->unref(sample);
    }
    return GST_FLOW_OK;
}

// A paused stream shows the picture it stopped (or was sought) on.
GstFlowReturn on_preroll(GstAppSink* sink, gpointer data)
{
    SinkShared& shared = **static_cast<std::shared_ptr<SinkShared>*>(data);
    // Appsink hands the preroll picture out again as the first sample once playing, so the same
    // picture can be delivered twice.
    if (GstSample* sample = shared.gst->app_sink_pull_preroll(sink)) {
        deliver(sample, shared);
        shared.gst->unref(sample);
    }
    return GST_FLOW_OK;
}

// Drops only the callbacks' own reference; the state goes when its last holder does.
void release_shared(gpointer data) { delete static_cast<std::shared_ptr<SinkShared>*>(data); }

GstPadProbeReturn on_sound(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto& reach = **static_cast<std::shared_ptr<SoundReach>*>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        // A segment event precedes the buffers it applies to, and both pass on the streaming
        // thread, so the copy needs no lock.
        if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) reach.gst->event_copy_segment(event, &reach.segment);
        return GST_PAD_PROBE_OK;
    }
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    // The zeroed segment has an undefined format, so buffers are skipped until a time segment has
    // arrived.
    if (!buffer || reach.segment.format != GST_FORMAT_TIME) return GST_PAD_PROBE_OK;
    GstClockTime end = GST_BUFFER_PTS(buffer);
    if (!GST_CLOCK_TIME_IS_VALID(end)) return GST_PAD_PROBE_OK;
    if (GST_BUFFER_DURATION_IS_VALID(buffer)) end += GST_BUFFER_DURATION(buffer);
    GstClockTime stream = reach.gst->segment_to_stream_time(&reach.segment, GST_FORMAT_TIME, end);
    // An end outside the segment leaves the last known one in place.
    if (GST_CLOCK_TIME_IS_VALID(stream))
        reach.end_ms.store(std::int64_t(stream / GST_MSECOND), std::memory_order_relaxed);
    return GST_PAD_PROBE_OK;
}

void release_sound(gpointer data) { delete static_cast<std::shared_ptr<SoundReach>*>(data); }

} // namespace

GstElement* make_frame_sink(const GstLibrary& gst, const std::shared_ptr<SinkShared>& shared)
{
    GstElement* sink = gst.element_factory_make("appsink", nullptr);
    GstCaps* caps = gst.caps_from_string(sink_caps);
    // `sync` holds each picture until its time, `max-buffers` bounds the decoded pictures waiting,
    // and turning off the last sample keeps the sink from holding on to one more.
    g_object_set(sink, "caps", caps, "sync", TRUE, "max-buffers", 2u, "enable-last-sample", FALSE, "qos", TRUE,
                 nullptr);
    gst.unref(caps);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = on_sample;
    callbacks.new_preroll = on_preroll;
    // The cast takes the type from the loaded table, since the header's own macro would need the
    // library linked.
    auto* app_sink = G_TYPE_CHECK_INSTANCE_CAST(sink, gst.app_sink_get_type(), GstAppSink);
    gst.app_sink_set_callbacks(app_sink, &callbacks, new std::shared_ptr<SinkShared>(shared), release_shared);
    return sink;
}

void watch_sound(const GstLibrary& gst, GstElement* tap, const std::shared_ptr<SoundReach>& reach)
{
    GstPad* pad = gst.element_get_static_pad(tap, "sink");
    if (!pad) return;
    gst.pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM), on_sound,
                      new std::shared_ptr<SoundReach>(reach), release_sound);
    gst.object_unref(pad);
}

} // namespace kesto_player::engine
