/*
 * Carries an engine's news to its caller as plain values: each struct is one kind of event, and
 * the variant lets `poll_events` return them together in one ordered list.
 */
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace kesto_player::engine {

enum class PlaybackState : std::uint8_t { Idle, Loading, Paused, Playing, Ended, Failed };

struct StateChanged {
    PlaybackState state;
    friend bool operator==(const StateChanged&, const StateChanged&) = default;
};
// Percent of the stream buffered before playback goes on; 100 ends a buffering spell.
struct Buffering {
    int percent;
    friend bool operator==(const Buffering&, const Buffering&) = default;
};
struct DurationKnown {
    std::int64_t duration_ms;
    friend bool operator==(const DurationKnown&, const DurationKnown&) = default;
};
// `GstBackend` queues this right after `StateChanged` to `Ended`; a stream cut short gives
// `Failed` and an `EngineError` instead.
struct EndOfStream {
    friend bool operator==(const EndOfStream&, const EndOfStream&) = default;
};
struct EngineError {
    std::string text;
    friend bool operator==(const EngineError&, const EngineError&) = default;
};

using EngineEvent = std::variant<StateChanged, Buffering, DurationKnown, EndOfStream, EngineError>;

} // namespace kesto_player::engine
