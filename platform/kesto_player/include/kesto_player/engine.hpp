#pragma once

#include "kesto_player/engine_event.hpp"
#include "kesto_player/media_source.hpp"

#include <kesto_image/image.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kesto_player::engine {

enum class AudioOutput : std::uint8_t {
    Device, // the desktop's audio output
    Fake,   // decoded and clocked, never played: machines without a sound device
    None,   // not decoded at all
};

struct EngineSettings {
    AudioOutput audio = AudioOutput::Device;
    // A network read that makes no progress for this long ends in an error event.
    std::chrono::milliseconds network_timeout{15'000};
    // Decoded frames waiting for the UI thread; a full queue drops the newest frame.
    std::size_t frame_queue = 3;
    // A few header bytes can announce any picture size, and each picture held costs 4 bytes a
    // pixel: larger pictures end playback with an error event.
    std::uint64_t max_frame_pixels = 4096ull * 4096;
};

// A decoded picture as the UI draws it: premultiplied ARGB (opaque when the stream has no alpha),
// shared, never copied again.
struct VideoFrame {
    kesto_image::SharedImage picture;
    std::int64_t pts_ms = 0;
};

struct FrameStats {
    std::uint64_t delivered = 0; // frames that reached the UI thread
    std::uint64_t dropped = 0;   // decoded but never shown (queue full or superseded)
};

using FrameWaker = void (*)();

using EngineClock = std::function<std::chrono::steady_clock::time_point()>;

// The synthesized clip's manners. A real stream may tell its length only after a while of loading.
struct SynthesizedClip {
    // After opening, the length is unknown for this long on the engine's clock.
    std::chrono::milliseconds duration_withheld{0};
};

class EngineBackend;

// Plays one source at a time. Calls come from one thread (the UI thread); decoding runs on the
// engine's own threads and reaches the caller only through `poll_events`, which also takes the
// newest decoded frame. Commands are fire and forget: failures arrive as error events.
class MediaEngine {
public:
    // A GStreamer pipeline, its libraries opened and started on a thread of its own; when GStreamer
    // cannot start, every source opened fails with the reason as an error event.
    static MediaEngine create(EngineSettings settings = {});
    // Frames made on the spot: a two-minute clip that needs no network and no decoder.
    static MediaEngine new_synthesized(EngineClock clock = {}, SynthesizedClip clip = {});

    MediaEngine(MediaEngine&&) noexcept;
    MediaEngine& operator=(MediaEngine&&) noexcept;
    ~MediaEngine();

    bool is_synthesized() const;

    void open(const MediaSource& source);
    void play();
    void pause();
    // The position reads `position_ms` at once, until the stream has moved there.
    void seek(std::int64_t position_ms);
    // Frames decoded from now on come scaled to the largest size that fits `width`×`height` pixels
    // with the picture's shape kept, so that the UI paints them as they are; 0×0 gives the stream's
    // own size. Never waits for the engine to start.
    void set_view_size(std::uint32_t width, std::uint32_t height);
    // Called on the decoder's thread as each decoded frame becomes current (a loop's waker, safe from
    // any thread), so that a UI waits on frames instead of polling for them; null for none.
    void set_frame_waker(FrameWaker waker);
    // Whether frames call the waker: the synthesized engine makes its frames when asked for them.
    bool wakes_on_frames() const;

    std::vector<EngineEvent> poll_events();
    std::optional<VideoFrame> current_frame() const;

    PlaybackState state() const;
    std::int64_t position_ms() const;
    std::optional<std::int64_t> duration_ms() const;
    int buffering_percent() const;
    FrameStats frame_stats() const;

private:
    explicit MediaEngine(std::unique_ptr<EngineBackend> backend);

    std::unique_ptr<EngineBackend> backend_;
};

// 64-bit FNV-1a over every 97th byte of the frame's pixels: cheap enough to tell pictures apart.
std::uint64_t frame_fingerprint(const kesto_image::Image& picture);

} // namespace kesto_player::engine
