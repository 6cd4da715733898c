/*
 * Answers every open with the same error text, built once from the reason handed to the factory.
 * The state is Idle until the first open and Failed from then on, as play, pause and seek do
 * nothing. Callers learn of the failure through poll_events, which hands over the queued events
 * and leaves the queue empty.
 */
#include "engine_backend.hpp"

#include <utility>

namespace kesto_player::engine {
namespace {

// Stands in when GStreamer cannot be used: the player shows why rather than a picture that is not
// the stream's.
class UnavailableBackend final : public EngineBackend {
public:
    explicit UnavailableBackend(std::string reason) : text_("playback unavailable: " + std::move(reason)) {}

    bool is_synthesized() const override { return false; }

    void open(const MediaSource&) override
    {
        events_.clear();
        // A later open finds the state already Failed and queues only the error. The comparison
        // has to come before the assignment below.
        if (state_ != PlaybackState::Failed) events_.emplace_back(StateChanged{PlaybackState::Failed});
        state_ = PlaybackState::Failed;
        events_.emplace_back(EngineError{text_});
    }

    void play() override {}
    void pause() override {}
    void seek(std::int64_t) override {}
    void set_view_size(std::uint32_t, std::uint32_t) override {}
    std::vector<EngineEvent> poll_events() override { return std::exchange(events_, {}); }
    std::optional<VideoFrame> current_frame() const override { return std::nullopt; }
    PlaybackState state() const override { return state_; }
    std::int64_t position_ms() const override { return 0; }
    std::optional<std::int64_t> duration_ms() const override { return std::nullopt; }
    int buffering_percent() const override { return 100; }
    FrameStats frame_stats() const override { return {}; }

private:
    std::string text_;
    std::vector<EngineEvent> events_;
    PlaybackState state_ = PlaybackState::Idle;
};

} // namespace

std::unique_ptr<EngineBackend> make_unavailable_backend(std::string reason)
{
    return std::make_unique<UnavailableBackend>(std::move(reason));
}

} // namespace kesto_player::engine
