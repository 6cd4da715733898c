#include "gst_backend.hpp"

#include <algorithm>
#include <string>

namespace kesto_player::engine {
namespace {

constexpr std::int64_t early_end_tolerance_ms = 1000;

} // namespace

void GstBackend::query_duration()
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
std::int64_t GstBackend::reached_ms() const
{
    std::int64_t reached = std::max({shared_->frame_end_ms.load(std::memory_order_relaxed),
                                     sound_->end_ms.load(std::memory_order_relaxed), dropped_end_ms_, sought_ms_});
    gint video_streams = 0;
    g_object_get(playbin_, "n-video", &video_streams, nullptr);
    if (reached < 0 && video_streams > 0) reached = 0;
    return reached;
}

void GstBackend::handle(GstMessage* message)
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
        if (new_state == GST_STATE_PLAYING)
            set_state(PlaybackState::Playing);
        else if (new_state == GST_STATE_PAUSED && state_ != PlaybackState::Ended)
            set_state(PlaybackState::Paused);
        break;
    }
    case GST_MESSAGE_DURATION_CHANGED: query_duration(); break;
    case GST_MESSAGE_ASYNC_DONE:
        if (!duration_ms_) query_duration();
        if (seek_target_ && !seek_sent_)
            send_seek();
        else
            seek_target_.reset();
        break;
    case GST_MESSAGE_CLOCK_LOST:
        if (want_playing_) {
            gst_->element_set_state(playbin_, GST_STATE_PAUSED);
            gst_->element_set_state(playbin_, GST_STATE_PLAYING);
        }
        break;
    default: break;
    }
}

} // namespace kesto_player::engine
