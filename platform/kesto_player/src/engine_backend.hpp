#pragma once

#include "kesto_player/engine.hpp"

namespace kesto_player::engine {

// One way of producing frames behind `MediaEngine`; same calling rules.
class EngineBackend {
public:
    virtual ~EngineBackend() = default;

    virtual bool is_synthesized() const = 0;
    virtual void open(const MediaSource& source) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seek(std::int64_t position_ms) = 0;
    virtual void set_view_size(std::uint32_t width, std::uint32_t height) = 0;
    virtual std::vector<EngineEvent> poll_events() = 0;
    virtual std::optional<VideoFrame> current_frame() const = 0;
    virtual PlaybackState state() const = 0;
    virtual std::int64_t position_ms() const = 0;
    virtual std::optional<std::int64_t> duration_ms() const = 0;
    virtual int buffering_percent() const = 0;
    virtual FrameStats frame_stats() const = 0;
};

// Null when GStreamer or its playback elements are missing.
std::unique_ptr<EngineBackend> make_gstreamer_backend(const EngineSettings& settings);
std::unique_ptr<EngineBackend> make_synthesized_backend(EngineClock clock, SynthesizedClip clip = {});
// GStreamer, started on a thread of its own; the synthesized engine when it cannot start.
std::unique_ptr<EngineBackend> make_starting_backend(EngineSettings settings);

} // namespace kesto_player::engine
