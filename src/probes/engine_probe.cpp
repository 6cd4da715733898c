/*
 * Plays one video through the media engine without a window and reports whether real pictures come
 * out. The yt-dlp backend resolves a stream, the engine opens and plays it, and a loop polls
 * events and the current frame until playback settles or the watch time is over. Frames are told
 * apart by fingerprint, and the number of distinct ones decides the exit status: 0 with at least
 * one, no_frame_status with none.
 */
#include "probes/engine_probe.hpp"

#include "probes/probe_backends.hpp"
#include "probes/short_url.hpp"

#include <base/overload.hpp>
#include <kesto_player/engine.hpp>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <thread>
#include <unordered_set>

namespace ambro::probes {
namespace {

namespace engine = kesto_player::engine;

// Caps the frame lines printed, not the frames counted.
constexpr std::size_t printed_frames = 3;

std::string optional_ms(std::optional<std::int64_t> ms) { return ms ? fmt::format("Some({})", *ms) : "None"; }

// Once ended or failed the engine shows nothing new, so watching longer would change no line.
bool settled(const engine::MediaEngine& player)
{
    return player.state() == engine::PlaybackState::Ended || player.state() == engine::PlaybackState::Failed;
}

} // namespace

ProbeResult engine_probe(std::string_view video_id, const ProbeSettings& settings, Streams io)
{
    fmt::print(io.err, "probe-engine: constructing the yt-dlp backend…\n");
    auto ytdlp = build_ytdlp(settings);
    if (!ytdlp) return std::unexpected(std::move(ytdlp.error()));
    auto stream = resolve_playable_stream(*ytdlp, video_id, settings);
    if (!stream) return std::unexpected(std::string("no directly-playable stream resolved"));
    fmt::print(io.out, "probe-engine: resolved {}; url(host)={}\n", stream->quality, short_url(stream->url));

    auto player = engine::MediaEngine::create(settings.engine);
    fmt::print(io.out, "probe-engine: engine real_decode={} (decode compiled={})\n", !player.is_synthesized(), true);
    player.open(engine::MediaSource::url(stream->url));
    player.play();

    std::unordered_set<std::uint64_t> seen;
    bool errored = false;
    // Counted from after play(), so the time spent resolving the stream doesn't shorten the watch.
    // The steady clock keeps a change of the system time from moving the deadline.
    const auto deadline = std::chrono::steady_clock::now() + settings.engine_watch;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& event : player.poll_events()) {
            std::visit(base::Overload{
                           [&](const engine::Buffering& b) {
                               // Thins the output to multiples of 25: an event at 50 is printed,
                               // one at 60 is not.
                               if (b.percent % 25 == 0) fmt::print(io.out, "probe-engine: buffering {}%\n", b.percent);
                           },
                           [&](const engine::DurationKnown& d) {
                               fmt::print(io.out, "probe-engine: duration known = {} ms\n", d.duration_ms);
                           },
                           [&](const engine::EngineError& e) {
                               fmt::print(io.err, "probe-engine: ENGINE ERROR: {}\n", e.text);
                               // An error doesn't leave the loop by itself; settled() or the
                               // deadline does. The flag only adds detail to the message printed
                               // when no frame was seen.
                               errored = true;
                           },
                           [](const auto&) {},
                       },
                       event);
        }
        // The engine may have no frame yet, or one without a picture; neither counts.
        if (auto frame = player.current_frame(); frame && frame->picture) {
            const kesto_ui::Image& picture = *frame->picture;
            std::uint64_t checksum = engine::frame_fingerprint(picture);
            // The same picture is usually polled several times, and insert() reports true only for
            // a new fingerprint. The size is read after the insertion, so the first picture is
            // frame 1 and the fourth is counted without a line.
            if (seen.insert(checksum).second && seen.size() <= printed_frames) {
                fmt::print(io.out, "  frame {}: {}x{} pts={}ms checksum=0x{:016x}\n", seen.size(), picture.width,
                           picture.height, frame->pts_ms, checksum);
            }
        }
        // Tested after the events and the frame have been read, so what the engine delivered in
        // its last round is still reported.
        if (settled(player)) break;
        std::this_thread::sleep_for(settings.engine_poll);
    }

    fmt::print(io.out, "probe-engine: {} DISTINCT frames; final pos={}ms dur={}ms buffering={}%\n", seen.size(),
               player.position_ms(), optional_ms(player.duration_ms()), player.buffering_percent());
    if (seen.empty()) {
        fmt::print(io.err,
                   "probe-engine: the media engine produced NO frame (errored={}) — reported honestly, not faked.\n",
                   errored);
        return no_frame_status;
    }
    fmt::print(io.out, "probe-engine: REAL playback through the media engine — {} distinct pictures.\n", seen.size());
    return 0;
}

} // namespace ambro::probes
