#pragma once

#include "engine_backend.hpp"
#include "gst_frames.hpp"

#include <kesto_runtime/log.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kesto_player::engine {

// The engine's log.
const kesto_runtime::log::Logger& logger();

// GStreamer's playbin behind `MediaEngine`. Its parts are kept by role: the controls and state
// (gst_backend.cpp), the pipeline it builds (gst_pipeline.cpp), the bus messages it reads
// (gst_bus.cpp); frames and sound are followed on the streaming threads (gst_frames.cpp).
class GstBackend final : public EngineBackend {
public:
    GstBackend(std::shared_ptr<const GstLibrary> gst, GstElement* playbin, const EngineSettings& settings);
    ~GstBackend() override;

    bool is_synthesized() const override { return false; }
    void open(const MediaSource& source) override;
    void play() override;
    void set_frame_waker(FrameWaker waker) override { shared_->waker.store(waker, std::memory_order_relaxed); }
    bool wakes_on_frames() const override { return shared_->waker.load(std::memory_order_relaxed) != nullptr; }
    void set_view_size(std::uint32_t width, std::uint32_t height) override;
    void pause() override;
    void seek(std::int64_t position_ms) override;
    std::vector<EngineEvent> poll_events() override;
    std::optional<VideoFrame> current_frame() const override { return frame_; }
    PlaybackState state() const override { return state_; }
    std::int64_t position_ms() const override;
    std::optional<std::int64_t> duration_ms() const override { return duration_ms_; }
    int buffering_percent() const override { return buffering_percent_; }
    FrameStats frame_stats() const override;

private:
    void reset();
    void set_state(PlaybackState state);
    void fail(std::string text);
    void send_seek();
    void take_frames();

    // Bus messages.
    void handle(GstMessage* message);
    void query_duration();
    std::int64_t reached_ms() const;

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

} // namespace kesto_player::engine
