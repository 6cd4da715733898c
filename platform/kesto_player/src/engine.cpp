/*
 * Forwards the public engine's calls to the one backend picked when the engine is made, so callers
 * never see whether GStreamer or a synthesized clip produces the frames. Apart from choosing the
 * backend, it only fills in a missing clock and keeps seek targets from going below zero. A
 * separate helper reduces a picture to a number for cheap comparison.
 */
#include "kesto_player/engine.hpp"

#include "engine_backend.hpp"

#include <kesto_runtime/log.hpp>

namespace kesto_player::engine {

// GStreamer starts on a thread of its own, so that building a player never waits for its plugins to
// load (the window's first frame would): reads see an idle engine until it is up, commands wait for it.
MediaEngine MediaEngine::create(EngineSettings settings)
{
    return MediaEngine(make_starting_backend(std::move(settings)));
}

MediaEngine MediaEngine::new_synthesized(EngineClock clock, SynthesizedClip clip)
{
    // The steady clock is the fallback because it never runs backwards when the system time is
    // changed.
    if (!clock) clock = [] { return std::chrono::steady_clock::now(); };
    return MediaEngine(make_synthesized_backend(std::move(clock), clip));
}

MediaEngine::MediaEngine(std::unique_ptr<EngineBackend> backend) : backend_(std::move(backend)) {}
// Defaulted here, where `EngineBackend` is complete, since deleting through the `unique_ptr` needs
// the full type. A moved-from engine holds no backend and may only be destroyed or assigned to.
MediaEngine::MediaEngine(MediaEngine&&) noexcept = default;
MediaEngine& MediaEngine::operator=(MediaEngine&&) noexcept = default;
MediaEngine::~MediaEngine() = default;

bool MediaEngine::is_synthesized() const { return backend_->is_synthesized(); }
void MediaEngine::open(const MediaSource& source) { backend_->open(source); }
void MediaEngine::play() { backend_->play(); }
void MediaEngine::pause() { backend_->pause(); }
// A target of -500 becomes 0. The upper end is left to the backend, as the duration may not be
// known yet.
void MediaEngine::seek(std::int64_t position_ms) { backend_->seek(std::max<std::int64_t>(0, position_ms)); }
void MediaEngine::set_view_size(std::uint32_t width, std::uint32_t height) { backend_->set_view_size(width, height); }
void MediaEngine::set_frame_waker(FrameWaker waker) { backend_->set_frame_waker(waker); }
bool MediaEngine::wakes_on_frames() const { return backend_->wakes_on_frames(); }
std::vector<EngineEvent> MediaEngine::poll_events() { return backend_->poll_events(); }
std::optional<VideoFrame> MediaEngine::current_frame() const { return backend_->current_frame(); }
PlaybackState MediaEngine::state() const { return backend_->state(); }
std::int64_t MediaEngine::position_ms() const { return backend_->position_ms(); }
std::optional<std::int64_t> MediaEngine::duration_ms() const { return backend_->duration_ms(); }
int MediaEngine::buffering_percent() const { return backend_->buffering_percent(); }
FrameStats MediaEngine::frame_stats() const { return backend_->frame_stats(); }

std::uint64_t frame_fingerprint(const kesto_image::Image& picture)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(picture.argb.data());
    std::size_t size = picture.argb.size() * sizeof(std::uint32_t);
    std::uint64_t hash = 0x14650FB0739D0383ull;
    // The step of 97 is one more than a multiple of 4, so successive samples (bytes 0, 97, 194,
    // 291) fall on byte 0, 1, 2 and 3 of a pixel and all channels count. Changes between samples
    // go unnoticed, and an empty picture gives the starting value.
    for (std::size_t i = 0; i < size; i += 97) {
        hash ^= bytes[i];
        hash *= 0x100000001B3ull;
    }
    return hash;
}

} // namespace kesto_player::engine
