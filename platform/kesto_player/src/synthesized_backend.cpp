/*
 * Fakes playback of a two-minute clip from an injected clock; the source given to open is checked
 * and otherwise unused. No thread or timer runs here: the position is worked out from the clock
 * when asked for, and only poll_events notices the end, reveals a withheld duration and paints the
 * picture that current_frame then returns. The other calls change the state and queue events until
 * the next poll. A caller has to open a source first and keep polling for the picture to move.
 */
#include "engine_backend.hpp"
#include "frame_pool.hpp"

#include <algorithm>
#include <utility>

namespace kesto_player::engine {
namespace {

constexpr std::int64_t clip_ms = 120'000;
constexpr std::int64_t frame_ms = 33;
constexpr std::uint32_t clip_width = 640;
constexpr std::uint32_t clip_height = 360;

// Colour bars that drift sideways with a bright column sweeping across once a second, so every
// frame differs from its neighbours and the position can be read off the picture.
void paint(kesto_image::Image& picture, std::int64_t index)
{
    constexpr std::uint32_t bars[] = {0xFFC0C0C0, 0xFFC0C000, 0xFF00C0C0, 0xFF00C000,
                                      0xFFC000C0, 0xFFC00000, 0xFF0000C0, 0xFF202020};
    auto shift = std::uint32_t(index * 4 % clip_width);
    auto sweep = std::uint32_t(index % 30 * clip_width / 30);
    for (std::uint32_t y = 0; y < clip_height; ++y) {
        std::uint32_t* row = picture.argb.data() + std::size_t(y) * clip_width;
        for (std::uint32_t x = 0; x < clip_width; ++x) {
            // Each bar is 80 pixels wide: x = 100 with no shift gives 800 / 640 = 1, the second
            // bar.
            row[x] = bars[(x + shift) % clip_width * 8 / clip_width];
        }
        for (std::uint32_t x = sweep; x < std::min(sweep + 12, clip_width); ++x) row[x] = 0xFFFFFFFF;
    }
}

class SynthesizedBackend final : public EngineBackend {
public:
    SynthesizedBackend(EngineClock clock, SynthesizedClip clip) : clock_(std::move(clock)), clip_(clip) {}

    bool is_synthesized() const override { return true; }

    void open(const MediaSource& source) override
    {
        events_.clear();
        frame_.reset();
        // No frame has this index, so the first poll after open paints even if the old source had
        // stopped on the same frame.
        shown_index_ = -1;
        base_ms_ = 0;
        playing_since_.reset();
        auto checked = check_source(source);
        if (!checked) {
            opened_ = false;
            set_state(PlaybackState::Failed);
            events_.emplace_back(EngineError{checked.error()});
            return;
        }
        opened_ = true;
        set_state(PlaybackState::Loading);
        duration_known_ = clip_.duration_withheld.count() <= 0;
        if (duration_known_)
            events_.emplace_back(DurationKnown{clip_ms});
        else
            duration_due_ = clock_() + clip_.duration_withheld;
        set_state(PlaybackState::Paused);
    }

    void play() override
    {
        if (!opened_ || playing_since_) return;
        // Only playing on from the end starts over; after a pause base_ms_ holds the place to
        // resume from.
        if (state_ == PlaybackState::Ended) base_ms_ = 0;
        playing_since_ = clock_();
        set_state(PlaybackState::Playing);
    }

    void pause() override
    {
        if (!opened_ || !playing_since_) return;
        // Read before playing_since_ is cleared, since position_ms counts elapsed time only while
        // it is set.
        base_ms_ = position_ms();
        playing_since_.reset();
        set_state(PlaybackState::Paused);
    }

    void seek(std::int64_t position_ms) override
    {
        if (!opened_) return;
        base_ms_ = std::clamp<std::int64_t>(position_ms, 0, clip_ms);
        // Restarts the elapsed time: ten seconds into play, a seek to 60000 would otherwise report
        // 70000.
        if (playing_since_) playing_since_ = clock_();
        if (state_ == PlaybackState::Ended) set_state(PlaybackState::Paused);
    }

    // The made pictures keep their one size; the UI scales them.
    void set_view_size(std::uint32_t, std::uint32_t) override {}
    std::vector<EngineEvent> poll_events() override
    {
        if (opened_) {
            if (!duration_known_ && clock_() >= duration_due_) {
                duration_known_ = true;
                events_.emplace_back(DurationKnown{clip_ms});
            }
            std::int64_t position = position_ms();
            if (playing_since_ && position >= clip_ms) {
                base_ms_ = clip_ms;
                playing_since_.reset();
                set_state(PlaybackState::Ended);
                events_.emplace_back(EndOfStream{});
            }
            // The index follows from the position, not from counting up, so frames passed over
            // between two polls are never painted: at 1000 ms it is 1000 / 33 = 30.
            render(std::min(position, clip_ms - 1) / frame_ms);
        }
        return std::exchange(events_, {});
    }

    std::optional<VideoFrame> current_frame() const override { return frame_; }
    PlaybackState state() const override { return state_; }

    std::int64_t position_ms() const override
    {
        if (!playing_since_) return base_ms_;
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock_() - *playing_since_).count();
        // A clock that steps back counts as no time passed, and the sum stops at the clip's end:
        // 119000 plus 3000 elapsed gives 120000.
        return std::min(clip_ms, base_ms_ + std::max<std::int64_t>(0, elapsed));
    }

    std::optional<std::int64_t> duration_ms() const override
    {
        return opened_ && duration_known_ ? std::optional<std::int64_t>(clip_ms) : std::nullopt;
    }
    int buffering_percent() const override { return 100; }
    FrameStats frame_stats() const override { return {delivered_, 0}; }

private:
    void set_state(PlaybackState state)
    {
        // Setting the same state again queues nothing, so a second failed open in a row adds only
        // its EngineError.
        if (state_ == state) return;
        state_ = state;
        events_.emplace_back(StateChanged{state});
    }

    void render(std::int64_t index)
    {
        if (index == shown_index_) return;
        shown_index_ = index;
        auto picture = pool_->take(clip_width, clip_height);
        paint(*picture, index);
        frame_ = VideoFrame{pool_->share(std::move(picture)), index * frame_ms};
        ++delivered_;
    }

    EngineClock clock_;
    SynthesizedClip clip_;
    std::shared_ptr<FramePool> pool_ = std::make_shared<FramePool>();
    std::vector<EngineEvent> events_;
    std::optional<VideoFrame> frame_;
    // Set exactly while the state is Playing: the position is then base_ms_ plus the time since,
    // and base_ms_ alone otherwise.
    std::optional<std::chrono::steady_clock::time_point> playing_since_;
    PlaybackState state_ = PlaybackState::Idle;
    std::int64_t base_ms_ = 0;
    std::int64_t shown_index_ = -1;
    // Pictures painted over the object's whole life; open does not reset it.
    std::uint64_t delivered_ = 0;
    bool opened_ = false;
    bool duration_known_ = false;
    // Until then, a withheld length stays unknown.
    std::chrono::steady_clock::time_point duration_due_;
};

} // namespace

std::unique_ptr<EngineBackend> make_synthesized_backend(EngineClock clock, SynthesizedClip clip)
{
    return std::make_unique<SynthesizedBackend>(std::move(clock), clip);
}

} // namespace kesto_player::engine
