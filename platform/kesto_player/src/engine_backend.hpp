#pragma once

#include "kesto_player/engine.hpp"

#include "gst_library.hpp"

#include <expected>
#include <string>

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
    virtual void set_frame_waker(FrameWaker) {}
    virtual bool wakes_on_frames() const { return false; }
    virtual std::vector<EngineEvent> poll_events() = 0;
    virtual std::optional<VideoFrame> current_frame() const = 0;
    virtual PlaybackState state() const = 0;
    virtual std::int64_t position_ms() const = 0;
    virtual std::optional<std::int64_t> duration_ms() const = 0;
    virtual int buffering_percent() const = 0;
    virtual FrameStats frame_stats() const = 0;
};

// Why not when GStreamer's libraries or its playback elements are missing or it does not start.
std::expected<std::unique_ptr<EngineBackend>, std::string> make_gstreamer_backend(const EngineSettings& settings,
                                                                                  const GstLibraryNames& names);
std::unique_ptr<EngineBackend> make_synthesized_backend(EngineClock clock, SynthesizedClip clip = {});
// An engine that plays nothing: each source opened fails with "playback unavailable: {reason}".
std::unique_ptr<EngineBackend> make_unavailable_backend(std::string reason);
// GStreamer, started on a thread of its own; the unavailable engine when it cannot start.
std::unique_ptr<EngineBackend> make_starting_backend(EngineSettings settings, GstLibraryNames names = {});

} // namespace kesto_player::engine
