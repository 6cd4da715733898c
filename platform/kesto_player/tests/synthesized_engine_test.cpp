/*
 * Checks the engine that makes its own pictures, using a clock that the tests move by hand. No
 * test sleeps: each sets the time forward and then reads position, state, frames or events, so the
 * expected numbers are exact. The fixture and the engine share the clock.
 */
#include "kesto_player/engine.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

namespace kesto_player::engine {
namespace {

using namespace std::chrono_literals;

struct ManualClock {
    std::chrono::steady_clock::time_point now{};
};

class SynthesizedEngineTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // The lambda holds its own reference to the clock, so the clock lives as long as the engine
    // can read it. The clock must be declared first, since members are initialised in that order.
    MediaEngine engine = MediaEngine::new_synthesized([c = clock] { return c->now; });

    std::uint64_t fingerprint()
    {
        // The polled events are dropped, so a test that checks events must poll for itself. A
        // result of 0 stands for no frame.
        engine.poll_events();
        auto frame = engine.current_frame();
        return frame ? frame_fingerprint(*frame->picture) : 0;
    }
};

TEST_F(SynthesizedEngineTest, PlaysALongClipWithMovingFrames)
{
    EXPECT_TRUE(engine.is_synthesized());
    engine.open(MediaSource::url("https://demo.kesto.invalid/clip.mp4"));
    auto events = engine.poll_events();
    EXPECT_NE(std::find(events.begin(), events.end(), EngineEvent(DurationKnown{120'000})), events.end());
    ASSERT_GE(engine.duration_ms().value_or(0), 60'000);
    EXPECT_EQ(engine.state(), PlaybackState::Paused);

    engine.play();
    std::set<std::uint64_t> seen;
    for (int step = 0; step < 10; ++step) {
        // Taken before the clock moves, so the ten pictures are those at 0, 100 and so on up to
        // 900 ms, while the position afterwards is 1000.
        seen.insert(fingerprint());
        clock->now += 100ms;
    }
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(engine.position_ms(), 1000);
    auto frame = engine.current_frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->picture->argb.size(), std::size_t(frame->picture->width) * frame->picture->height);
}

TEST_F(SynthesizedEngineTest, SeekPauseAndEnd)
{
    engine.open(MediaSource::url("https://demo.kesto.invalid/clip.mp4"));
    engine.seek(45'000);
    EXPECT_EQ(engine.position_ms(), 45'000);
    engine.play();
    clock->now += 2s;
    engine.pause();
    // Time spent paused must not count: 45,000 plus the 2 s played gives 47,000.
    clock->now += 5s;
    EXPECT_EQ(engine.position_ms(), 47'000);
    EXPECT_EQ(engine.state(), PlaybackState::Paused);

    engine.play();
    // Ten minutes goes far past the two-minute clip, so the position has to stop at the duration.
    clock->now += 10min;
    auto events = engine.poll_events();
    EXPECT_NE(std::find(events.begin(), events.end(), EngineEvent(EndOfStream{})), events.end());
    EXPECT_EQ(engine.state(), PlaybackState::Ended);
    EXPECT_EQ(engine.position_ms(), *engine.duration_ms());
}

TEST_F(SynthesizedEngineTest, RefusedSourceIsAnErrorEvent)
{
    engine.open(MediaSource::url("file:///etc/passwd"));
    auto events = engine.poll_events();
    // Exactly two events are expected, the state change before the error.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], EngineEvent(StateChanged{PlaybackState::Failed}));
    EXPECT_TRUE(std::holds_alternative<EngineError>(events[1]));
    // Calling play on a failed source must not bring it out of Failed.
    engine.play();
    EXPECT_EQ(engine.state(), PlaybackState::Failed);
    EXPECT_FALSE(engine.current_frame());
}

} // namespace
} // namespace kesto_player::engine
