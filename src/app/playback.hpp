#pragma once

// The video being watched: the shared player and its engine, the stream asked for and loaded,
// the community services asked about it, sponsor skips, autoplay, the media controls, and the
// play-pause and share bindings of the current video.

#include "app/fetch_results.hpp"
#include "app/history_and_devices.hpp"
#include "app/navigation.hpp"
#include "app/setup.hpp"

#include "api/fetch_messages.hpp"
#include "library/model.hpp"
#include "widgets/player_host.hpp"

#include <automerge/document.hpp>
#include <kesto_actions/action_host.hpp>
#include <kesto_player/engine.hpp>
#include <kesto_ui/widgets/action_emitter.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ambro::app {

// What the player says while a watch page has no stream in it.
inline constexpr std::string_view finding_stream_text = "Finding a stream…";
inline constexpr std::string_view no_stream_text = "This video cannot be played: no playable stream was found.";
inline constexpr std::string_view unreachable_stream_text =
    "This video cannot be played: its stream sources could not be reached.";

class Playback final : public StreamListener {
public:
    // Opening a video records it in `history`, moves `navigation` and asks `fetch` for its page,
    // its stream and its community data; the player's quality menu writes through `library_host`,
    // and `projector` shows the document's answer. Where playback stands goes into `state`, the
    // model's piece this part alone writes.
    Playback(PlaybackState& state, const AmbroModel& model, const AppSetup& setup,
             const kesto_actions::ActionHost& library_host, LibraryProjector& projector, Navigation& navigation,
             HistoryAndDevices& history, FetchResults& fetch);

    const widgets::player_host::SharedPlayer& player() const { return player_; }
    const std::optional<std::string>& player_video() const { return player_video_; }
    const std::optional<std::string>& stream_requested_for() const { return stream_requested_for_; }
    std::optional<double> current_video_duration() const;
    void ensure_engine();

    void open_video(const std::string& video_id);
    // Asks for the watch page's stream, or lets it go once the page is left.
    void sync_watch_stream();
    // A community service switched on while a video is open is asked for that video at once,
    // whether the switch came from the settings, the palette or another device.
    void enrich_on_switch();
    bool sponsor_skip();
    // Where the playhead is, as the player tells it; `sync_state` reads it from the player each frame.
    void set_position(double seconds) { state_.position = seconds; }
    // A seek landing before the end of the segment skipped last is a new entry into it.
    void seeked_to(std::int64_t position_ms);
    // The stream's end moves on whatever the model's duration says.
    bool autoplay_next(bool stream_ended = false);
    // Moves on to the next related video once the stream has ended; whether it moved.
    bool autoplay_at_stream_end();
    // "Try again" on the watch page: a stream that never came is asked for again too.
    void ask_stream_again(const std::string& video_id);
    // The live page waits for its stream to load.
    bool awaiting_stream() const;

    void seek_fraction(double fraction);
    void skip_to(double seconds);
    void toggle_play();
    void play_pause();
    void copy_share_link(const std::string& video_id);

    // The play-pause and share bindings of the video on the watch page.
    void current_video_bindings();
    const kesto_ui::widget::ActionEmitter& play_pause_emitter() const { return play_pause_emitter_; }
    const kesto_ui::widget::ActionEmitter& share_emitter() const { return share_emitter_; }
    std::optional<kesto_ui::widget::ControlInvocation> take_control_invocation();
    void add_control_bindings(std::vector<kesto_ui::widget::ControlBindingMetadata>& bindings) const;
    void refresh_availability(const kesto_ui::widget::AvailableActions& available);

    // One frame. The media controls and the quality menu: whether the page changed.
    bool sync_controls(automerge::Document* document);
    struct StateSync {
        bool changed = false;
        // Playing started or stopped, or a whole second passed: observers hear of it.
        bool report = false;
    };
    StateSync sync_state();

    // StreamListener.
    void stream_arrived(const api::fetch_event::Stream& stream) override;
    void stream_failed(const std::string& video_id, bool unreachable) override;

    // The developer modes' players: a demo clip playing from 45 s, or paused at 30 s; a source
    // playing from past 30 s, waiting up to 40 s for it.
    void play_demo(const std::string& video_id);
    void pause_demo(std::string video_id);
    void play_until_past_30s(std::string video_id, const kesto_player::engine::MediaSource& source);

private:
    void sync_player_once();
    bool wait_for_player(std::chrono::seconds timeout, const std::function<bool()>& done);

    PlaybackState& state_;
    const AmbroModel& model_;
    const AppSetup& setup_;
    const kesto_actions::ActionHost& library_host_;
    LibraryProjector& projector_;
    Navigation& navigation_;
    HistoryAndDevices& history_;
    FetchResults& fetch_;
    widgets::player_host::SharedPlayer player_;
    kesto_ui::widget::ActionEmitter play_pause_emitter_;
    kesto_ui::widget::ActionEmitter share_emitter_;
    std::optional<std::string> bindings_video_;
    std::optional<std::string> stream_requested_for_;
    std::optional<std::string> player_video_;
    std::optional<double> shown_segment_end_;
    // The playing flag and whole second last reported.
    std::pair<bool, std::uint64_t> reported_playback_{false, 0};
    // The segment the last auto-skip sought out of: one seek per entry into a segment. A seek
    // that lands before its end, whoever makes it, is a new entry.
    struct SkippedSegment {
        std::string video_id;
        double start = 0;
        std::int64_t end_ms = 0;
    };
    std::optional<SkippedSegment> skipped_segment_;
    // The services the settings asked for when last looked at.
    api::fetch_request::Enrich enrichment_seen_;
    bool media_controls_enabled_ = false;
    bool autoplayed_ = false;
};

} // namespace ambro::app
