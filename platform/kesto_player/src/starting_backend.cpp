#include "engine_backend.hpp"

#include <kesto_runtime/log.hpp>

#include <chrono>
#include <future>
#include <utility>

namespace kesto_player::engine {
namespace {

// GStreamer starting on a thread of its own (loading its plugins takes a good part of a start-up):
// reads before it is up see an idle engine and never wait; the first command waits for it.
class StartingBackend final : public EngineBackend {
public:
    StartingBackend(EngineSettings settings, GstLibraryNames names)
        : starting_(std::async(std::launch::async, [settings, names] {
              auto backend = make_gstreamer_backend(settings, names);
              if (backend) return std::move(*backend);
              kesto_runtime::log::Logger("kesto_player::engine")
                  .warn("GStreamer unavailable", {kesto_runtime::log::field("reason", backend.error())});
              return make_unavailable_backend(backend.error());
          }))
    {
    }

    bool is_synthesized() const override { return started().is_synthesized(); }
    void open(const MediaSource& source) override { started().open(source); }
    void play() override { started().play(); }
    void pause() override { started().pause(); }
    void seek(std::int64_t position_ms) override { started().seek(position_ms); }
    // Asked while painting: remembered until the engine is up rather than waited for.
    void set_view_size(std::uint32_t width, std::uint32_t height) override
    {
        view_size_ = {width, height};
        if (auto* backend = up()) backend->set_view_size(width, height);
    }
    // Frames come only once the engine is up; it wakes from then on.
    void set_frame_waker(FrameWaker waker) override
    {
        waker_ = waker;
        if (auto* backend = up()) backend->set_frame_waker(waker);
    }
    bool wakes_on_frames() const override { return up() ? up()->wakes_on_frames() : waker_ != nullptr; }
    std::vector<EngineEvent> poll_events() override { return up() ? up()->poll_events() : std::vector<EngineEvent>{}; }
    std::optional<VideoFrame> current_frame() const override { return up() ? up()->current_frame() : std::nullopt; }
    PlaybackState state() const override { return up() ? up()->state() : PlaybackState::Idle; }
    std::int64_t position_ms() const override { return up() ? up()->position_ms() : 0; }
    std::optional<std::int64_t> duration_ms() const override { return up() ? up()->duration_ms() : std::nullopt; }
    int buffering_percent() const override { return up() ? up()->buffering_percent() : 100; }
    FrameStats frame_stats() const override { return up() ? up()->frame_stats() : FrameStats{}; }

private:
    EngineBackend& started() const
    {
        if (!backend_) arrived(starting_.get());
        return *backend_;
    }

    // The backend once it is up, without waiting.
    EngineBackend* up() const
    {
        if (!backend_ && starting_.valid() && starting_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            arrived(starting_.get());
        return backend_.get();
    }

    void arrived(std::unique_ptr<EngineBackend> backend) const
    {
        backend_ = std::move(backend);
        if (view_size_.first || view_size_.second) backend_->set_view_size(view_size_.first, view_size_.second);
        if (waker_) backend_->set_frame_waker(waker_);
    }

    mutable std::future<std::unique_ptr<EngineBackend>> starting_;
    mutable std::unique_ptr<EngineBackend> backend_;
    std::pair<std::uint32_t, std::uint32_t> view_size_{0, 0};
    FrameWaker waker_ = nullptr;
};

} // namespace

std::unique_ptr<EngineBackend> make_starting_backend(EngineSettings settings, GstLibraryNames names)
{
    return std::make_unique<StartingBackend>(std::move(settings), names);
}

} // namespace kesto_player::engine
