#include "engine_backend.hpp"
#include "frame_converter.hpp"
#include "frame_pool.hpp"
#include "gst_library.hpp"

#include <kesto_runtime/channel.hpp>
#include <kesto_runtime/log.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <bit>
#include <mutex>
#include <sched.h>
#include <utility>

namespace kesto_player::engine {
namespace {

const kesto_runtime::log::Logger& logger()
{
    static const kesto_runtime::log::Logger instance("kesto_player::engine");
    return instance;
}

// GStreamer's entry points once it has started with the elements playback needs; why not, otherwise.
std::expected<std::shared_ptr<const GstLibrary>, std::string> start_gstreamer(const GstLibraryNames& names)
{
    auto gst = load_gstreamer(names);
    if (!gst) return std::unexpected(gst.error());
    GError* error = nullptr;
    if (!gst->init_check(nullptr, nullptr, &error)) {
        std::string why = error && error->message ? error->message : "no reason given";
        if (error) g_error_free(error);
        return std::unexpected("GStreamer did not start: " + why);
    }
    for (const char* name : {"playbin", "appsink"}) {
        GstElementFactory* factory = gst->element_factory_find(name);
        if (!factory) return std::unexpected(fmt::format("GStreamer has no {} element", name));
        gst->object_unref(factory);
    }
    return std::make_shared<const GstLibrary>(*gst);
}

// Decoded layouts taken as they come; anything else is converted to one of them upstream.
constexpr const char* sink_caps =
    "video/x-raw,format=(string){I420,YV12,NV12,NV21,Y42B,Y444,BGRA,BGRx,ARGB,xRGB,RGBA,RGBx}";

// The byte order Cairo reads as ARGB words on this machine.
constexpr GstVideoFormat picture_format =
    std::endian::native == std::endian::little ? GST_VIDEO_FORMAT_BGRA : GST_VIDEO_FORMAT_ARGB;

// What the streaming thread shares with the UI thread.
struct SinkShared {
    SinkShared(std::shared_ptr<const GstLibrary> gst, kesto_runtime::Sender<VideoFrame> frames,
               std::uint64_t max_frame_pixels)
        : gst(std::move(gst)), frames(std::move(frames)), max_frame_pixels(max_frame_pixels)
    {
    }

    const std::shared_ptr<const GstLibrary> gst;
    kesto_runtime::Sender<VideoFrame> frames;
    const std::uint64_t max_frame_pixels;
    std::shared_ptr<FramePool> pool = std::make_shared<FramePool>();
    std::atomic<std::uint64_t> dropped{0};
    // Stream time where the newest decoded frame ends, shown or not; -1 before the first.
    std::atomic<std::int64_t> frame_end_ms{-1};
    // A stream announced pictures too large to hold; the UI thread ends playback.
    std::atomic<bool> oversized{false};
    // The box frames are scaled to fit, width in the high half; 0 for the stream's own size.
    std::atomic<std::uint64_t> view_size{0};
    std::atomic<FrameWaker> waker{nullptr};
    FrameConverter converter{*gst}; // streaming thread only
};

// The picture's own size, or the largest of its shape (pixel aspect ratio applied) within the box.
std::pair<int, int> output_size(const GstVideoInfo& input, std::uint64_t view_size)
{
    int width = GST_VIDEO_INFO_WIDTH(&input), height = GST_VIDEO_INFO_HEIGHT(&input);
    auto box_width = double(view_size >> 32), box_height = double(view_size & 0xFFFFFFFFu);
    if (box_width < 1 || box_height < 1) return {width, height};
    int par_n = GST_VIDEO_INFO_PAR_N(&input), par_d = GST_VIDEO_INFO_PAR_D(&input);
    double shown_width = par_n > 0 && par_d > 0 ? double(width) * par_n / par_d : double(width);
    double k = std::min(box_width / shown_width, box_height / double(height));
    return {std::clamp(int(std::lround(shown_width * k)), 1, int(box_width)),
            std::clamp(int(std::lround(double(height) * k)), 1, int(box_height))};
}

std::int64_t stream_time_ms(const GstLibrary& gst, GstSample* sample, GstClockTime pts)
{
    if (!GST_CLOCK_TIME_IS_VALID(pts)) return 0;
    if (const GstSegment* segment = gst.sample_get_segment(sample)) {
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
    if (!GST_CLOCK_TIME_IS_VALID(pts) || !GST_CLOCK_TIME_IS_VALID(duration)) return stream_time_ms(gst, sample, pts);
    return stream_time_ms(gst, sample, pts + duration);
}

// Streaming thread: the decoder's picture is scaled to the size it is shown at and converted
// straight into the memory the UI paints, so the UI paints it as a plain copy.
void deliver(GstSample* sample, SinkShared& shared)
{
    const GstLibrary& gst = *shared.gst;
    GstCaps* caps = gst.sample_get_caps(sample);
    GstBuffer* buffer = gst.sample_get_buffer(sample);
    GstVideoInfo input;
    if (!caps || !buffer || !gst.video_info_from_caps(&input, caps)) return;
    auto width = std::uint32_t(GST_VIDEO_INFO_WIDTH(&input));
    auto height = std::uint32_t(GST_VIDEO_INFO_HEIGHT(&input));
    if (width == 0 || height == 0 || std::uint64_t(width) * height > shared.max_frame_pixels ||
        width > kesto_ui::max_image_side || height > kesto_ui::max_image_side) {
        shared.oversized.store(true, std::memory_order_relaxed);
        return;
    }
    auto [out_width, out_height] = output_size(input, shared.view_size.load(std::memory_order_relaxed));
    if (std::uint64_t(out_width) * std::uint64_t(out_height) > shared.max_frame_pixels) {
        out_width = int(width);
        out_height = int(height);
    }
    GstVideoInfo output;
    gst.video_info_set_format(&output, picture_format, guint(out_width), guint(out_height));
    GST_VIDEO_INFO_FPS_N(&output) = GST_VIDEO_INFO_FPS_N(&input);
    GST_VIDEO_INFO_FPS_D(&output) = GST_VIDEO_INFO_FPS_D(&input);
    bool scaled = out_width != int(width) || out_height != int(height);
    GST_VIDEO_INFO_PAR_N(&output) = scaled ? 1 : GST_VIDEO_INFO_PAR_N(&input);
    GST_VIDEO_INFO_PAR_D(&output) = scaled ? 1 : GST_VIDEO_INFO_PAR_D(&input);
    GST_VIDEO_INFO_INTERLACE_MODE(&output) = GST_VIDEO_INFO_INTERLACE_MODE(&input);
    auto picture = shared.pool->take(std::uint32_t(out_width), std::uint32_t(out_height));
    picture->opaque = !GST_VIDEO_INFO_HAS_ALPHA(&input);
    std::size_t bytes = picture->argb.size() * sizeof(std::uint32_t);
    if (GST_VIDEO_INFO_SIZE(&output) != bytes) {
        shared.dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    GstBuffer* target =
        gst.buffer_new_wrapped_full(GstMemoryFlags(0), picture->argb.data(), bytes, 0, bytes, nullptr, nullptr);
    bool converted = shared.converter.convert(input, buffer, output, target);
    gst.unref(target);
    if (!converted) {
        shared.dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    VideoFrame frame{shared.pool->share(std::move(picture)), stream_time_ms(gst, sample, GST_BUFFER_PTS(buffer))};
    shared.frame_end_ms.store(frame_end_ms(gst, sample, buffer), std::memory_order_relaxed);
    if (!shared.frames.try_send(std::move(frame))) {
        shared.dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (FrameWaker wake = shared.waker.load(std::memory_order_relaxed)) wake();
}

GstFlowReturn on_sample(GstAppSink* sink, gpointer data)
{
    SinkShared& shared = **static_cast<std::shared_ptr<SinkShared>*>(data);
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
    if (GstSample* sample = shared.gst->app_sink_pull_preroll(sink)) {
        deliver(sample, shared);
        shared.gst->unref(sample);
    }
    return GST_FLOW_OK;
}

void release_shared(gpointer data)
{
    delete static_cast<std::shared_ptr<SinkShared>*>(data);
}

// Network sources give up after the configured silence instead of waiting forever.
void on_source_setup(GstElement*, GstElement* source, gpointer data)
{
    auto seconds = *static_cast<const guint*>(data);
    GObjectClass* klass = G_OBJECT_GET_CLASS(source);
    if (g_object_class_find_property(klass, "timeout")) g_object_set(source, "timeout", seconds, nullptr);
    if (g_object_class_find_property(klass, "retries")) g_object_set(source, "retries", 1, nullptr);
}

// Decoders start a thread per processor of the machine; on fewer processors the threads only take
// turns, and each holds pictures of its own (a third more CPU for 1080p H.264 on one core).
void on_element_setup(GstElement*, GstElement* element, gpointer)
{
    GParamSpec* threads = g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads");
    if (!threads || G_PARAM_SPEC_VALUE_TYPE(threads) != G_TYPE_INT) return;
    cpu_set_t usable;
    CPU_ZERO(&usable);
    if (sched_getaffinity(0, sizeof usable, &usable) != 0) return;
    g_object_set(element, "max-threads", gint(std::max(1, CPU_COUNT(&usable))), nullptr);
}

// Where the newest sound played ends, in stream time; written by the sound's streaming thread.
struct SoundReach {
    explicit SoundReach(std::shared_ptr<const GstLibrary> gst) : gst(std::move(gst)) {}

    const std::shared_ptr<const GstLibrary> gst;
    std::atomic<std::int64_t> end_ms{-1};
    GstSegment segment{}; // streaming thread only
};

GstPadProbeReturn on_sound(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto& reach = **static_cast<std::shared_ptr<SoundReach>*>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) reach.gst->event_copy_segment(event, &reach.segment);
        return GST_PAD_PROBE_OK;
    }
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer || reach.segment.format != GST_FORMAT_TIME) return GST_PAD_PROBE_OK;
    GstClockTime end = GST_BUFFER_PTS(buffer);
    if (!GST_CLOCK_TIME_IS_VALID(end)) return GST_PAD_PROBE_OK;
    if (GST_BUFFER_DURATION_IS_VALID(buffer)) end += GST_BUFFER_DURATION(buffer);
    GstClockTime stream = reach.gst->segment_to_stream_time(&reach.segment, GST_FORMAT_TIME, end);
    if (GST_CLOCK_TIME_IS_VALID(stream)) reach.end_ms.store(std::int64_t(stream / GST_MSECOND), std::memory_order_relaxed);
    return GST_PAD_PROBE_OK;
}

void release_sound(gpointer data)
{
    delete static_cast<std::shared_ptr<SoundReach>*>(data);
}

constexpr std::int64_t early_end_tolerance_ms = 1000;
constexpr guint play_flag_audio = 1u << 1;
constexpr guint play_flag_text = 1u << 2;

class GstBackend final : public EngineBackend {
public:
    GstBackend(std::shared_ptr<const GstLibrary> gst, GstElement* playbin, const EngineSettings& settings)
        : gst_(std::move(gst)), playbin_(playbin), bus_(gst_->element_get_bus(playbin)),
          timeout_seconds_(std::max<guint>(1, guint((settings.network_timeout.count() + 999) / 1000))),
          sound_(std::make_shared<SoundReach>(gst_))
    {
        auto channel = kesto_runtime::BoundedChannel<VideoFrame>::open(settings.frame_queue);
        frames_.emplace(std::move(channel.receiver));
        shared_ = std::make_shared<SinkShared>(gst_, std::move(channel.sender), settings.max_frame_pixels);

        GstElement* sink = gst_->element_factory_make("appsink", nullptr);
        GstCaps* caps = gst_->caps_from_string(sink_caps);
        g_object_set(sink, "caps", caps, "sync", TRUE, "max-buffers", 2u, "enable-last-sample", FALSE, "qos", TRUE,
                     nullptr);
        gst_->unref(caps);
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = on_sample;
        callbacks.new_preroll = on_preroll;
        auto* app_sink = G_TYPE_CHECK_INSTANCE_CAST(sink, gst_->app_sink_get_type(), GstAppSink);
        gst_->app_sink_set_callbacks(app_sink, &callbacks, new std::shared_ptr<SinkShared>(shared_), release_shared);
        g_object_set(playbin_, "video-sink", sink, nullptr);

        guint flags = 0;
        g_object_get(playbin_, "flags", &flags, nullptr);
        flags &= ~play_flag_text;
        if (settings.audio == AudioOutput::None) flags &= ~play_flag_audio;
        g_object_set(playbin_, "flags", flags, nullptr);
        if (settings.audio == AudioOutput::Fake) {
            GstElement* fake = gst_->element_factory_make("fakesink", nullptr);
            g_object_set(fake, "sync", TRUE, nullptr);
            g_object_set(playbin_, "audio-sink", fake, nullptr);
        }
        // The sound is watched on its way to the sink, which playbin still picks itself once a stream
        // has sound: a sink given up front would probe the sound devices on the caller's thread.
        if (settings.audio != AudioOutput::None) {
            if (GstElement* tap = gst_->element_factory_make("identity", nullptr)) {
                watch_sound(tap);
                g_object_set(playbin_, "audio-filter", tap, nullptr);
            }
        }
        g_signal_connect(playbin_, "source-setup", G_CALLBACK(on_source_setup), &timeout_seconds_);
        g_signal_connect(playbin_, "element-setup", G_CALLBACK(on_element_setup), nullptr);
    }

    ~GstBackend() override
    {
        gst_->element_set_state(playbin_, GST_STATE_NULL);
        gst_->object_unref(bus_);
        gst_->object_unref(playbin_);
    }

    bool is_synthesized() const override { return false; }

    void open(const MediaSource& source) override
    {
        gst_->element_set_state(playbin_, GST_STATE_NULL);
        gst_->bus_set_flushing(bus_, TRUE);
        gst_->bus_set_flushing(bus_, FALSE);
        reset();
        auto checked = check_source(source);
        if (!checked) return fail(checked.error());
        std::string uri = source.location;
        if (source.kind == MediaSource::Kind::File) {
            GError* error = nullptr;
            gchar* made = gst_->filename_to_uri(source.location.c_str(), &error);
            if (!made) {
                if (error) g_error_free(error);
                return fail("media source refused: bad file path");
            }
            uri = made;
            g_free(made);
        }
        g_object_set(playbin_, "uri", uri.c_str(), nullptr);
        opened_ = true;
        set_state(PlaybackState::Loading);
        if (gst_->element_set_state(playbin_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
            fail("playback failed: the stream could not start");
        }
    }

    void play() override
    {
        if (!opened_ || state_ == PlaybackState::Failed) return;
        want_playing_ = true;
        if (state_ == PlaybackState::Ended) seek(0);
        if (!buffering_) gst_->element_set_state(playbin_, GST_STATE_PLAYING);
    }

    void set_frame_waker(FrameWaker waker) override { shared_->waker.store(waker, std::memory_order_relaxed); }
    bool wakes_on_frames() const override { return shared_->waker.load(std::memory_order_relaxed) != nullptr; }

    void set_view_size(std::uint32_t width, std::uint32_t height) override
    {
        shared_->view_size.store(std::uint64_t(width) << 32 | height, std::memory_order_relaxed);
    }

    void pause() override
    {
        if (!opened_ || state_ == PlaybackState::Failed) return;
        want_playing_ = false;
        gst_->element_set_state(playbin_, GST_STATE_PAUSED);
    }

    void seek(std::int64_t position_ms) override
    {
        if (!opened_ || state_ == PlaybackState::Failed) return;
        if (duration_ms_) position_ms = std::min(position_ms, *duration_ms_);
        seek_target_ = position_ms;
        seek_sent_ = false;
        if (state_ != PlaybackState::Loading) send_seek();
    }

    std::vector<EngineEvent> poll_events() override
    {
        while (GstMessage* message = gst_->bus_pop(bus_)) {
            handle(message);
            gst_->unref(message);
        }
        take_frames();
        if (shared_->oversized.exchange(false) && state_ != PlaybackState::Failed) {
            fail("playback failed: the video's pictures are too large");
        }
        return std::exchange(events_, {});
    }

    std::optional<VideoFrame> current_frame() const override { return frame_; }
    PlaybackState state() const override { return state_; }

    std::int64_t position_ms() const override
    {
        if (seek_target_) return *seek_target_;
        if (state_ == PlaybackState::Ended && duration_ms_) return *duration_ms_;
        gint64 position = 0;
        if (!opened_ || !gst_->element_query_position(playbin_, GST_FORMAT_TIME, &position) || position < 0) {
            return last_position_ms_;
        }
        last_position_ms_ = position / std::int64_t(GST_MSECOND);
        return last_position_ms_;
    }

    std::optional<std::int64_t> duration_ms() const override { return duration_ms_; }
    int buffering_percent() const override { return buffering_percent_; }

    FrameStats frame_stats() const override
    {
        return {delivered_, superseded_ + shared_->dropped.load(std::memory_order_relaxed)};
    }

private:
    void reset()
    {
        while (frames_->try_recv()) {}
        shared_->frame_end_ms.store(-1, std::memory_order_relaxed);
        sound_->end_ms.store(-1, std::memory_order_relaxed);
        dropped_end_ms_ = -1;
        sought_ms_ = -1;
        shared_->oversized.store(false, std::memory_order_relaxed);
        frame_.reset();
        events_.clear();
        duration_ms_.reset();
        seek_target_.reset();
        seek_sent_ = false;
        want_playing_ = false;
        buffering_ = false;
        buffering_percent_ = 100;
        last_position_ms_ = 0;
        opened_ = false;
    }

    void watch_sound(GstElement* tap)
    {
        GstPad* pad = gst_->element_get_static_pad(tap, "sink");
        if (!pad) return;
        gst_->pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                            on_sound, new std::shared_ptr<SoundReach>(sound_), release_sound);
        gst_->object_unref(pad);
    }

    void set_state(PlaybackState state)
    {
        if (state_ == state) return;
        state_ = state;
        events_.emplace_back(StateChanged{state});
    }

    void fail(std::string text)
    {
        gst_->element_set_state(playbin_, GST_STATE_NULL);
        seek_target_.reset();
        want_playing_ = false;
        buffering_ = false;
        set_state(PlaybackState::Failed);
        events_.emplace_back(EngineError{std::move(text)});
    }

    void send_seek()
    {
        seek_sent_ = true;
        auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
        if (!gst_->element_seek_simple(playbin_, GST_FORMAT_TIME, flags, *seek_target_ * GST_MSECOND)) {
            logger().debug("seek refused by the stream", {kesto_runtime::log::field("target_ms", *seek_target_)});
            seek_target_.reset();
            return;
        }
        sought_ms_ = *seek_target_;
        if (state_ == PlaybackState::Ended) {
            set_state(want_playing_ ? PlaybackState::Playing : PlaybackState::Paused);
        }
    }

    void query_duration()
    {
        gint64 duration = 0;
        if (!gst_->element_query_duration(playbin_, GST_FORMAT_TIME, &duration) || duration <= 0) return;
        std::int64_t ms = duration / std::int64_t(GST_MSECOND);
        if (duration_ms_ == ms) return;
        duration_ms_ = ms;
        events_.emplace_back(DurationKnown{ms});
    }

    // How far the stream got: the end of its newest picture, shown or dropped late, or of its newest
    // sound (which may outlast the pictures), or where it was sought to (a seek to the end gives
    // neither). -1 when nothing at all was played. The stream's position is no measure: at its end
    // it reads the duration, cut or not.
    std::int64_t reached_ms() const
    {
        std::int64_t reached = std::max({shared_->frame_end_ms.load(std::memory_order_relaxed),
                                         sound_->end_ms.load(std::memory_order_relaxed), dropped_end_ms_, sought_ms_});
        gint video_streams = 0;
        g_object_get(playbin_, "n-video", &video_streams, nullptr);
        if (reached < 0 && video_streams > 0) reached = 0;
        return reached;
    }

    void handle(GstMessage* message)
    {
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ERROR: {
            GError* error = nullptr;
            gchar* debug = nullptr;
            gst_->message_parse_error(message, &error, &debug);
            logger().debug("stream error", {kesto_runtime::log::field("detail", debug ? debug : "")});
            std::string text = std::string("playback failed: ") + (error ? error->message : "unknown error");
            if (error) g_error_free(error);
            g_free(debug);
            if (state_ != PlaybackState::Failed) fail(std::move(text));
            break;
        }
        case GST_MESSAGE_EOS: {
            seek_target_.reset();
            if (state_ == PlaybackState::Failed) break;
            // A cut file or connection ends the stream early, without an error of its own.
            std::int64_t reached = reached_ms();
            if (duration_ms_ && reached >= 0 && reached + early_end_tolerance_ms < *duration_ms_) {
                fail("playback failed: the stream ended early, at " + std::to_string(reached) + " ms of " +
                     std::to_string(*duration_ms_) + " ms");
                break;
            }
            set_state(PlaybackState::Ended);
            events_.emplace_back(EndOfStream{});
            break;
        }
        case GST_MESSAGE_QOS: {
            // A picture the decoder dropped for being late was still in the stream.
            guint64 running = 0, stream = 0, timestamp = 0, duration = 0;
            gboolean live = FALSE;
            gst_->message_parse_qos(message, &live, &running, &stream, &timestamp, &duration);
            if (!GST_CLOCK_TIME_IS_VALID(stream)) break;
            if (GST_CLOCK_TIME_IS_VALID(duration)) stream += duration;
            dropped_end_ms_ = std::max(dropped_end_ms_, std::int64_t(stream / GST_MSECOND));
            break;
        }
        case GST_MESSAGE_BUFFERING: {
            gint percent = 100;
            gst_->message_parse_buffering(message, &percent);
            if (percent == buffering_percent_) break;
            buffering_percent_ = percent;
            events_.emplace_back(Buffering{percent});
            buffering_ = percent < 100;
            if (want_playing_) gst_->element_set_state(playbin_, buffering_ ? GST_STATE_PAUSED : GST_STATE_PLAYING);
            break;
        }
        case GST_MESSAGE_STATE_CHANGED: {
            if (GST_MESSAGE_SRC(message) != GST_OBJECT_CAST(playbin_) || state_ == PlaybackState::Failed) break;
            GstState old_state, new_state, pending;
            gst_->message_parse_state_changed(message, &old_state, &new_state, &pending);
            if (new_state == GST_STATE_PLAYING) set_state(PlaybackState::Playing);
            else if (new_state == GST_STATE_PAUSED && state_ != PlaybackState::Ended) set_state(PlaybackState::Paused);
            break;
        }
        case GST_MESSAGE_DURATION_CHANGED:
            query_duration();
            break;
        case GST_MESSAGE_ASYNC_DONE:
            if (!duration_ms_) query_duration();
            if (seek_target_ && !seek_sent_) send_seek();
            else seek_target_.reset();
            break;
        case GST_MESSAGE_CLOCK_LOST:
            if (want_playing_) {
                gst_->element_set_state(playbin_, GST_STATE_PAUSED);
                gst_->element_set_state(playbin_, GST_STATE_PLAYING);
            }
            break;
        default:
            break;
        }
    }

    void take_frames()
    {
        bool took = false;
        while (auto frame = frames_->try_recv()) {
            if (took) ++superseded_;
            frame_ = std::move(*frame);
            ++delivered_;
            took = true;
        }
    }

    std::shared_ptr<const GstLibrary> gst_;
    GstElement* playbin_;
    GstBus* bus_;
    guint timeout_seconds_;
    std::shared_ptr<SoundReach> sound_;
    std::shared_ptr<SinkShared> shared_;
    std::optional<kesto_runtime::Receiver<VideoFrame>> frames_;
    std::optional<VideoFrame> frame_;
    std::vector<EngineEvent> events_;
    PlaybackState state_ = PlaybackState::Idle;
    std::optional<std::int64_t> duration_ms_;
    std::optional<std::int64_t> seek_target_;
    mutable std::int64_t last_position_ms_ = 0;
    // UI thread: the end of the newest picture the decoder dropped late; -1 before any.
    std::int64_t dropped_end_ms_ = -1;
    // UI thread: the target of the last seek the stream took; -1 before any.
    std::int64_t sought_ms_ = -1;
    int buffering_percent_ = 100;
    std::uint64_t delivered_ = 0;
    std::uint64_t superseded_ = 0;
    bool seek_sent_ = false;
    bool want_playing_ = false;
    bool buffering_ = false;
    bool opened_ = false;
};

} // namespace

std::expected<std::unique_ptr<EngineBackend>, std::string> make_gstreamer_backend(const EngineSettings& settings,
                                                                                  const GstLibraryNames& names)
{
    auto gst = start_gstreamer(names);
    if (!gst) return std::unexpected(gst.error());
    GstElement* playbin = (*gst)->element_factory_make("playbin", nullptr);
    if (!playbin) return std::unexpected(std::string("GStreamer could not make a playbin element"));
    (*gst)->object_ref_sink(playbin);
    return std::make_unique<GstBackend>(std::move(*gst), playbin, settings);
}

} // namespace kesto_player::engine
