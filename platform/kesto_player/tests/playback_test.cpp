/*
 * Drives a real MediaEngine through plays of a small generated clip, from disk and from a loopback
 * HTTP server, and checks the events, states and pictures that come out. Most tests open a source
 * and then call pump, which polls until a condition holds or time runs out and gathers what it saw
 * in an Observed. Since pump returns quietly on a timeout, the checks after it decide the result.
 * The clip's bytes are shared by the whole program, while each test has its own directory and
 * engine.
 */
#include "clips.hpp"
#include "kesto_player/engine.hpp"

#include <loopback/server.hpp>
#include <test_support/files.hpp>
#include <test_support/temp_dir.hpp>

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace kesto_player::engine {
namespace {

using namespace std::chrono_literals;

// Generated once for the whole binary: a three-second 320×240 clip with sound.
const std::string& clip_bytes()
{
    // The lambda runs on the first call only and reads the clip into memory before its directory
    // goes out of scope. If the clip cannot be made, the string stays empty and SetUp stops each
    // test that uses the fixture.
    static const std::string bytes = [] {
        test_support::TempDir dir;
        auto clip = test_clips::make_clip(dir.path(), {});
        if (!clip) ADD_FAILURE() << "could not generate the test clip: " << clip.error();
        return clip ? test_support::read_file(*clip) : std::string();
    }();
    return bytes;
}

EngineSettings test_settings()
{
    EngineSettings settings;
    settings.audio = AudioOutput::Fake;
    // One second is shorter than the five-second stalls served below and far shorter than pump's
    // 20 s limit, so a network timeout can show up within a test.
    settings.network_timeout = 1s;
    return settings;
}

// Events are kept in the order they were polled. Fingerprints are a set, so a picture seen by
// several polls counts once.
struct Observed {
    std::vector<EngineEvent> events;
    std::set<std::uint64_t> fingerprints;

    template <class E>
    const E* find() const
    {
        // Gives the first event of type E, or null. The pointer leads into events, so it must not
        // be kept while more events are being added.
        for (const auto& event : events) {
            if (const auto* e = std::get_if<E>(&event)) return e;
        }
        return nullptr;
    }
};

// Polls as the UI thread would until `done` holds or the time is up.
template <class Done>
Observed pump(MediaEngine& engine, Observed run, Done done, std::chrono::milliseconds limit = 20s)
{
    // The run is taken by value and handed back, so a caller can start afresh with {} or pass an
    // earlier run to go on collecting. Reaching the deadline is not reported here; the caller has
    // to check for what it waited for.
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        for (auto& event : engine.poll_events()) run.events.push_back(std::move(event));
        // This samples the current frame about every 5 ms, so a slow machine may miss pictures.
        // Tests therefore ask for a minimum number of fingerprints, not an exact one.
        if (auto frame = engine.current_frame()) run.fingerprints.insert(frame_fingerprint(*frame->picture));
        // The condition is tested after gathering, so it sees the newest events, and even one that
        // already holds gets one poll first.
        if (done(run)) break;
        std::this_thread::sleep_for(5ms);
    }
    return run;
}

bool settled_in(const MediaEngine& engine, PlaybackState state)
{
    // Failed ends the wait too, so a broken open does not use up the whole time limit. Callers
    // must then assert the state they wanted.
    return engine.state() == state || engine.state() == PlaybackState::Failed;
}

bool ended_or_failed(const Observed& run) { return run.find<EndOfStream>() || run.find<EngineError>(); }

// Serves the clip with byte ranges, as a media server does.
loopback::Reply ranged(const std::string& body, const loopback::RecordedRequest& request)
{
    auto range = request.header("range");
    std::size_t first = 0;
    // Both ends are inclusive indexes, so the body must not be empty; SetUp has already checked
    // the clip's bytes.
    std::size_t last = body.size() - 1;
    if (range && range->starts_with("bytes=")) {
        std::string_view spec = std::string_view(*range).substr(6);
        auto dash = spec.find('-');
        std::from_chars(spec.data(), spec.data() + dash, first);
        // An open range such as "bytes=200-" has nothing after the dash and keeps last at the end
        // of the body. For 1000 bytes that gives 200 to 999, which is 800 bytes, and the header
        // "bytes 200-999/1000".
        if (dash + 1 < spec.size()) std::from_chars(spec.data() + dash + 1, spec.data() + spec.size(), last);
        // An end beyond the body is cut back to its last byte. A start beyond it then exceeds
        // last: for 1000 bytes, "bytes=1000-" compares 1000 with 999 and is answered with 416.
        last = std::min(last, body.size() - 1);
        if (first > last) return loopback::Reply::text(416, "");
    }
    loopback::Reply reply{range ? 206 : 200,
                          "",
                          {{"Content-Type", "video/mp4"}, {"Accept-Ranges", "bytes"}},
                          body.substr(first, last - first + 1),
                          {}};
    if (range) {
        reply.headers.push_back({"Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                                                      std::to_string(body.size())});
    }
    return reply;
}

// Expects a source that has been opened but not yet played. A fatal check here leaves only this
// helper and not the test that called it, so the callers make it their last step.
void expect_plays_through(MediaEngine& engine)
{
    Observed run =
        pump(engine, {}, [](const Observed& r) { return r.find<DurationKnown>() != nullptr || r.find<EngineError>(); });
    // The message is evaluated only when the check fails, so the pointer is not null where it is
    // dereferenced. A timeout is caught by the next line instead.
    ASSERT_FALSE(run.find<EngineError>()) << run.find<EngineError>()->text;
    ASSERT_TRUE(run.find<DurationKnown>());
    EXPECT_NEAR(double(run.find<DurationKnown>()->duration_ms), 3000.0, 150.0);

    engine.play();
    // The earlier run is carried on, so its events stay available next to those of the playing
    // phase.
    run = pump(engine, std::move(run), ended_or_failed);
    ASSERT_FALSE(run.find<EngineError>()) << run.find<EngineError>()->text;
    ASSERT_TRUE(run.find<EndOfStream>());
    EXPECT_EQ(engine.state(), PlaybackState::Ended);
    EXPECT_GE(run.fingerprints.size(), 10u);
    auto frame = engine.current_frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->picture->width, 320u);
    EXPECT_EQ(frame->picture->height, 240u);
    // The top byte of an ARGB pixel is its alpha, and shifting by 24 leaves just that byte.
    EXPECT_EQ(frame->picture->argb[0] >> 24, 0xFFu) << "opaque, as Cairo expects premultiplied pixels";
    // The last frame must still be there after the end. With 60 pictures in 3 s each lasts 50 ms,
    // so the last starts near 2950 ms and the bound leaves some slack.
    EXPECT_GE(frame->pts_ms, 2500);
    EXPECT_GT(engine.frame_stats().delivered, 10u);
}

class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GoogleTest skips the test body when SetUp fails fatally, so the tests can rely on a clip
        // with content and on a real engine.
        ASSERT_FALSE(clip_bytes().empty());
        test_support::write_file(dir / "clip.mp4", clip_bytes());
        ASSERT_FALSE(engine.is_synthesized()) << "GStreamer with playbin and appsink is required";
    }

    // Declared before the engine and so destroyed after it: the engine is gone before the
    // directory its files are in.
    test_support::TempDir dir;
    MediaEngine engine = MediaEngine::create(test_settings());
};

TEST_F(PlaybackTest, PlaysAFileToItsEnd)
{
    engine.open(MediaSource::file((dir / "clip.mp4").string()));
    expect_plays_through(engine);
}

// What a UI loop asleep until woken sees: the wakes come from the decoder's thread.
struct Wakes {
    std::mutex mutex;
    std::condition_variable woken;
    std::uint64_t count = 0;
};
// At namespace scope because wake_for_frame takes no argument through which it could reach a
// test's own counter.
Wakes frame_wakes;

void wake_for_frame()
{
    // The count changes under the mutex the waiting test holds, so a wake cannot fall between its
    // reading the count and going to sleep.
    std::lock_guard lock(frame_wakes.mutex);
    ++frame_wakes.count;
    frame_wakes.woken.notify_all();
}

TEST_F(PlaybackTest, AUiThatSleepsUntilWokenSeesEveryFrameAsItComes)
{
    EXPECT_FALSE(engine.wakes_on_frames());
    // Set before open, so that the first frame is already counted; the comparison with delivered
    // frames at the end depends on it.
    engine.set_frame_waker(wake_for_frame);
    EXPECT_TRUE(engine.wakes_on_frames());
    engine.open(MediaSource::file((dir / "clip.mp4").string()));
    engine.play();
    std::set<std::uint64_t> seen;
    std::uint64_t taken = 0;
    bool over = false;
    auto deadline = std::chrono::steady_clock::now() + 20s;
    std::unique_lock lock(frame_wakes.mutex);
    while (!over && std::chrono::steady_clock::now() < deadline) {
        // Events are looked at a few times a second, as the player does; frames only when woken.
        std::uint64_t before = frame_wakes.count;
        // Comparing with the earlier count ignores spurious wakeups. After 100 ms without a frame,
        // woke is false and the loop looks at events only.
        bool woke = frame_wakes.woken.wait_for(lock, 100ms, [&] { return frame_wakes.count != before; });
        // The lock is dropped while the engine is called, because the decoder's thread needs the
        // same mutex in wake_for_frame and would be held up.
        lock.unlock();
        for (const auto& event : engine.poll_events()) {
            if (std::holds_alternative<EndOfStream>(event) || std::holds_alternative<EngineError>(event)) over = true;
        }
        if (woke) {
            auto frame = engine.current_frame();
            // insert reports true only for a fingerprint not met before, so a picture taken twice
            // is counted once.
            if (frame && seen.insert(frame_fingerprint(*frame->picture)).second) ++taken;
        }
        lock.lock();
    }
    EXPECT_TRUE(over);
    // The 3 s clip has 60 pictures; polling only when woken, the UI still takes them.
    EXPECT_GE(taken, 10u);
    // The loop ends with the lock held again, so the count is read under its mutex. It may exceed
    // the delivered frames but not fall below them.
    EXPECT_GE(frame_wakes.count, engine.frame_stats().delivered);
}

TEST_F(PlaybackTest, PlaysFromALoopbackServer)
{
    loopback::Server server;
    ASSERT_TRUE(server.ok()) << server.error();
    std::string body = clip_bytes();
    // The handler captures its own copy of the bytes and does not depend on the local string.
    server.route("/clip.mp4", [body](const loopback::RecordedRequest& r) { return ranged(body, r); });
    engine.open(MediaSource::url(server.url("/clip.mp4")));
    expect_plays_through(engine);
}

TEST_F(PlaybackTest, SeekReportsItsTargetAtOnceAndPauseHolds)
{
    engine.open(MediaSource::file((dir / "clip.mp4").string()));
    // Opening without playing has to settle in Paused with no call to pause; the seek below starts
    // from there.
    Observed run = pump(engine, {}, [&](const Observed&) { return settled_in(engine, PlaybackState::Paused); });
    ASSERT_EQ(engine.state(), PlaybackState::Paused);

    engine.seek(2000);
    // No poll comes between the seek and this check, so the position must give the target before
    // the new picture has arrived.
    EXPECT_EQ(engine.position_ms(), 2000);
    run = pump(engine, {}, [&](const Observed&) {
        auto frame = engine.current_frame();
        // The opening picture has a time near 0, so a time of 1900 or more can only belong to a
        // frame from after the seek.
        return frame && frame->pts_ms >= 1900;
    });
    ASSERT_TRUE(engine.current_frame());
    EXPECT_NEAR(double(engine.current_frame()->pts_ms), 2000.0, 100.0);
    EXPECT_NEAR(double(engine.position_ms()), 2000.0, 100.0);
    EXPECT_EQ(engine.state(), PlaybackState::Paused);

    engine.play();
    // Stops at 2300 ms, well before the clip's end at 3000, so that pause is called while the clip
    // is still playing.
    run = pump(engine, {}, [&](const Observed&) { return engine.position_ms() >= 2300; });
    engine.pause();
    run = pump(engine, {}, [&](const Observed&) { return settled_in(engine, PlaybackState::Paused); });
    ASSERT_EQ(engine.state(), PlaybackState::Paused);
    auto held = engine.position_ms();
    auto frames = engine.frame_stats().delivered;
    // The condition never holds, so this polls for the full 300 ms. At 50 ms a picture, about six
    // more would have come if playback had gone on.
    run = pump(
        engine, {}, [](const Observed&) { return false; }, 300ms);
    EXPECT_EQ(engine.position_ms(), held);
    EXPECT_EQ(engine.frame_stats().delivered, frames);
}

TEST_F(PlaybackTest, RefusedAndMissingSourcesGiveErrorEvents)
{
    loopback::Server server;
    ASSERT_TRUE(server.ok());
    const MediaSource sources[] = {
        MediaSource::url("file://" + (dir / "clip.mp4").string()),
        MediaSource::url("ftp://127.0.0.1/clip.mp4"),
        MediaSource::url("not a url"),
        MediaSource::file((dir / "missing.mp4").string()),
        MediaSource::url(server.url("/missing.mp4")),
    };
    for (const auto& source : sources) {
        engine.open(source);
        // Each source starts with an empty run, so an error gathered for the one before cannot
        // satisfy the check.
        Observed run = pump(engine, {}, ended_or_failed);
        EXPECT_TRUE(run.find<EngineError>()) << source.location;
        EXPECT_EQ(engine.state(), PlaybackState::Failed) << source.location;
        EXPECT_FALSE(engine.current_frame());
    }
}

TEST_F(PlaybackTest, PicturesAboveTheCapEndPlayback)
{
    EngineSettings settings = test_settings();
    // The cap is 64,000 pixels and the clip's pictures have 320 × 240 = 76,800, so the very first
    // one is over it.
    settings.max_frame_pixels = 320 * 200;
    MediaEngine capped = MediaEngine::create(settings);
    capped.open(MediaSource::file((dir / "clip.mp4").string()));
    capped.play();
    Observed run = pump(capped, {}, ended_or_failed);
    ASSERT_TRUE(run.find<EngineError>());
    EXPECT_EQ(run.find<EngineError>()->text, "playback failed: the video's pictures are too large");
    EXPECT_TRUE(run.fingerprints.empty());
}

// A fault must end in an error event or a buffering state, never leave the caller waiting.
TEST_F(PlaybackTest, FaultsEndInAnErrorOrBuffering)
{
    loopback::Server server;
    ASSERT_TRUE(server.ok());
    std::string body = clip_bytes();
    // Three ways for a server to fail: going quiet in the middle of the body, closing there, and
    // sending nothing after the headers. The stalls last 5 s against a network timeout of 1 s.
    server.route("/stall.mp4",
                 loopback::Reply{200, "", {{"Content-Type", "video/mp4"}}, body, loopback::StallMidBody{5s}});
    server.route("/close.mp4",
                 loopback::Reply{200, "", {{"Content-Type", "video/mp4"}}, body, loopback::CloseMidBody{}});
    server.route("/silent.mp4", loopback::Reply{200, "", {}, body, loopback::StallAfterHeaders{5s}});
    test_support::write_file(dir / "truncated.mp4", body.substr(0, body.size() / 2));

    const MediaSource sources[] = {
        MediaSource::url(server.url("/stall.mp4")),
        MediaSource::url(server.url("/close.mp4")),
        MediaSource::url(server.url("/silent.mp4")),
        MediaSource::file((dir / "truncated.mp4").string()),
    };
    for (const auto& source : sources) {
        engine.open(source);
        engine.play();
        Observed run = pump(engine, {}, [&](const Observed& r) {
            // A low percentage counts only together with a Buffering event from this run, so a
            // value left by the previous source cannot end the wait.
            return ended_or_failed(r) || (engine.buffering_percent() < 100 && r.find<Buffering>());
        });
        // If pump ran out of time with neither outcome, this is false; that is how a caller left
        // waiting is detected.
        bool settled = run.find<EngineError>() || engine.buffering_percent() < 100;
        EXPECT_TRUE(settled) << source.location;
        EXPECT_FALSE(run.find<EndOfStream>()) << source.location << " reported a cut stream as complete";
    }
}

// Mean brightness of each colour channel, 0 to 255.
std::array<double, 3> mean_colour(const kesto_image::Image& picture)
{
    std::array<double, 3> sum{};
    for (std::uint32_t p : picture.argb) {
        // The shift is 16, 8 and 0 for red, green and blue, and alpha is ignored. A pixel
        // 0xFF204080 adds 32, 64 and 128.
        for (int c = 0; c < 3; ++c) sum[std::size_t(c)] += double(p >> (16 - 8 * c) & 0xFF);
    }
    for (double& s : sum) s /= double(picture.argb.size());
    return sum;
}

// Frames come at the size they are shown at, shaped as the picture, from the next decoded frame on,
// and show the same picture as at the stream's own size.
TEST_F(PlaybackTest, FramesComeScaledToFitTheViewSize)
{
    struct Case {
        std::uint32_t view_width, view_height;
        std::uint32_t width, height;
    };
    // The smaller of the two ratios sets the size. For 640x360 they are 2 and 1.5, which gives
    // 480x360; for 100x300 the width decides and gives 100x75. For 321x241 the height comes to
    // 240.75 and is expected as 241.
    const Case cases[] = {
        {0, 0, 320, 240},     // the stream's own size
        {640, 360, 480, 360}, // wider box: full height, centred by the UI
        {100, 300, 100, 75},  // taller box: full width
        {321, 241, 321, 241}, // one more pixel each way
    };
    engine.open(MediaSource::file((dir / "clip.mp4").string()));
    pump(engine, {}, [&](const Observed&) { return settled_in(engine, PlaybackState::Paused); });
    ASSERT_EQ(engine.state(), PlaybackState::Paused);
    std::optional<std::array<double, 3>> own;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.view_width << "x" << c.view_height);
        // The size is set before the seek, so that the picture decoded for the seek already uses
        // it; a paused engine would otherwise keep showing the old frame.
        engine.set_view_size(c.view_width, c.view_height);
        engine.seek(1000); // the same picture, decoded again
        pump(engine, {}, [&](const Observed&) {
            auto frame = engine.current_frame();
            return frame && frame->picture->width == c.width && frame->picture->height == c.height;
        });
        auto frame = engine.current_frame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->picture->width, c.width);
        EXPECT_EQ(frame->picture->height, c.height);
        EXPECT_EQ(frame->picture->argb.size(), std::size_t(c.width) * c.height);
        EXPECT_TRUE(frame->picture->opaque) << "a stream without alpha gives opaque frames";
        auto colour = mean_colour(*frame->picture);
        // The first row, at the stream's own size, becomes the reference for the others and so has
        // to stay first. The tolerance of 4 in 255 allows for the blending that scaling does.
        if (!own) own = colour;
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(colour[i], (*own)[i], 4.0) << "channel " << i;
    }
}

// A good file ends as complete whatever its last picture is like or wherever playback started from;
// the same file cut short still ends as a failure.
TEST_F(PlaybackTest, CompletePlaysEndCompleteAndCutOnesDoNot)
{
    struct Case {
        const char* name;
        test_clips::ClipSpec spec;
        // Empty means no seek at all, while 0 means a seek to the very end; the two must not be
        // confused.
        std::optional<std::int64_t> seek_to_end_minus; // seek while paused, this far from the end
        double keep = 1.0;                             // part of the file's bytes kept
        bool complete = true;
    };
    test_clips::ClipSpec slideshow{.fps = 1, .seconds = 6, .frame_seconds = 2};
    test_clips::ClipSpec long_sound{.seconds = 2, .extra_audio_seconds = 2};
    const Case cases[] = {
        {"plain clip, sought to its very end", {}, 0},
        {"plain clip, sought close to its end", {}, 150},
        {"last picture held for two seconds", slideshow, std::nullopt},
        {"sound going on after the last picture", long_sound, std::nullopt},
        {"plain clip cut in half", {}, std::nullopt, 0.5, false},
        {"slideshow cut in half", slideshow, std::nullopt, 0.5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto made = test_clips::make_clip(dir.path(), c.spec);
        ASSERT_TRUE(made) << made.error();
        std::string body = test_support::read_file(*made);
        auto path = dir / "case.mp4";
        // The cut is made by bytes and not by time: keeping 0.5 of 100,001 bytes writes the first
        // 50,000.
        test_support::write_file(path, body.substr(0, std::size_t(double(body.size()) * c.keep)));
        engine.open(MediaSource::file(path.string()));
        Observed run = pump(engine, {}, [&](const Observed& r) {
            // Waits for the duration as well as for Paused, because the seek target below is
            // worked out from it.
            return r.find<EngineError>() || (engine.state() == PlaybackState::Paused && engine.duration_ms());
        });
        // This holds for the cut files too: half a file must still open, and its fault may show
        // only once it plays.
        ASSERT_FALSE(run.find<EngineError>()) << run.find<EngineError>()->text;
        // For a 3000 ms clip, 150 gives a seek to 2850 and 0 a seek to 3000, where hardly any
        // picture is left but the play must still end as complete.
        if (c.seek_to_end_minus) engine.seek(*engine.duration_ms() - *c.seek_to_end_minus);
        engine.play();
        run = pump(engine, std::move(run), ended_or_failed);
        if (c.complete) {
            EXPECT_FALSE(run.find<EngineError>()) << run.find<EngineError>()->text;
            EXPECT_TRUE(run.find<EndOfStream>());
            EXPECT_EQ(engine.state(), PlaybackState::Ended);
        } else {
            EXPECT_FALSE(run.find<EndOfStream>()) << "a cut file reported as complete";
            ASSERT_TRUE(run.find<EngineError>());
            // Only the beginning of the text is compared, so details may follow it.
            EXPECT_TRUE(run.find<EngineError>()->text.starts_with("playback failed: the stream ended early"))
                << run.find<EngineError>()->text;
        }
    }
}

} // namespace
} // namespace kesto_player::engine
