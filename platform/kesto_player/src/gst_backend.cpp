/*
 * Drives a playbin from the UI thread and turns what it reports into a state and queued events.
 * `open` clears the last stream and starts loading paused; `play`, `pause` and `seek` also record
 * what is wanted, because loading or buffering can delay it until a bus message lets it proceed.
 * `poll_events` has to be called regularly, as it is what reads the bus and collects frames.
 * Streaming threads hand over their results through a channel and atomics.
 */
#include "gst_backend.hpp"

#include <algorithm>
#include <utility>

namespace kesto_player::engine {

const kesto_runtime::log::Logger& logger()
{
    static const kesto_runtime::log::Logger instance("kesto_player::engine");
    return instance;
}

GstBackend::~GstBackend()
{
    // The pipeline must be stopped before its last reference goes, which also ends its streaming
    // threads.
    gst_->element_set_state(playbin_, GST_STATE_NULL);
    gst_->object_unref(bus_);
    gst_->object_unref(playbin_);
}

void GstBackend::open(const MediaSource& source)
{
    gst_->element_set_state(playbin_, GST_STATE_NULL);
    // Flushing on and off again discards messages left by the previous stream; otherwise its error
    // or end would be applied to the new one.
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

void GstBackend::play()
{
    if (!opened_ || state_ == PlaybackState::Failed) return;
    want_playing_ = true;
    // `want_playing_` is already set here because `send_seek` reads it to choose the state that
    // follows `Ended`.
    if (state_ == PlaybackState::Ended) seek(0);
    // While buffering only the wish is kept; the bus handler starts playback at 100 percent.
    if (!buffering_) gst_->element_set_state(playbin_, GST_STATE_PLAYING);
}

void GstBackend::set_view_size(std::uint32_t width, std::uint32_t height)
{
    // Both sizes share one atomic, width in the high 32 bits, so a reader never pairs a new width
    // with an old height.
    shared_->view_size.store(std::uint64_t(width) << 32 | height, std::memory_order_relaxed);
}

void GstBackend::pause()
{
    if (!opened_ || state_ == PlaybackState::Failed) return;
    want_playing_ = false;
    gst_->element_set_state(playbin_, GST_STATE_PAUSED);
}

void GstBackend::seek(std::int64_t position_ms)
{
    if (!opened_ || state_ == PlaybackState::Failed) return;
    if (duration_ms_) position_ms = std::min(position_ms, *duration_ms_);
    seek_target_ = position_ms;
    seek_sent_ = false;
    // During loading the target just waits, a later seek replacing it, until the bus reports the
    // pipeline ready.
    if (state_ != PlaybackState::Loading) send_seek();
}

std::vector<EngineEvent> GstBackend::poll_events()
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

std::int64_t GstBackend::position_ms() const
{
    // A pending target is reported as the position, so it does not jump back to the old place
    // before the seek completes.
    if (seek_target_) return *seek_target_;
    if (state_ == PlaybackState::Ended && duration_ms_) return *duration_ms_;
    gint64 position = 0;
    if (!opened_ || !gst_->element_query_position(playbin_, GST_FORMAT_TIME, &position) || position < 0) {
        return last_position_ms_;
    }
    last_position_ms_ = position / std::int64_t(GST_MSECOND);
    return last_position_ms_;
}

FrameStats GstBackend::frame_stats() const
{
    return {delivered_, superseded_ + shared_->dropped.load(std::memory_order_relaxed)};
}

// Call only with the pipeline stopped, or streaming threads could refill what is cleared. The
// state is left to the caller, and the frame counts run on across sources.
void GstBackend::reset()
{
    while (frames_->try_recv()) {
    }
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

void GstBackend::set_state(PlaybackState state)
{
    if (state_ == state) return;
    state_ = state;
    events_.emplace_back(StateChanged{state});
}

// The last frame stays available. Failing again while already `Failed` adds an `EngineError` but
// no second `StateChanged`.
void GstBackend::fail(std::string text)
{
    gst_->element_set_state(playbin_, GST_STATE_NULL);
    seek_target_.reset();
    want_playing_ = false;
    buffering_ = false;
    set_state(PlaybackState::Failed);
    events_.emplace_back(EngineError{std::move(text)});
}

void GstBackend::send_seek()
{
    // Marked as sent so that the next async-done message clears the target instead of seeking
    // again.
    seek_sent_ = true;
    auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    if (!gst_->element_seek_simple(playbin_, GST_FORMAT_TIME, flags, *seek_target_ * GST_MSECOND)) {
        logger().debug("seek refused by the stream", {kesto_runtime::log::field("target_ms", *seek_target_)});
        seek_target_.reset();
        return;
    }
    sought_ms_ = *seek_target_;
    // The bus handler ignores a pause while `Ended`, so the state has to leave `Ended` here.
    if (state_ == PlaybackState::Ended) {
        set_state(want_playing_ ? PlaybackState::Playing : PlaybackState::Paused);
    }
}

void GstBackend::take_frames()
{
    bool took = false;
    while (auto frame = frames_->try_recv()) {
        // With three frames waiting, three count as delivered, two as superseded, and the newest
        // is kept.
        if (took) ++superseded_;
        frame_ = std::move(*frame);
        ++delivered_;
        took = true;
    }
}

} // namespace kesto_player::engine
