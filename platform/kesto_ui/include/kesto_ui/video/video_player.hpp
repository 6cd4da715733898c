#pragma once

#include "kesto_ui/paint/color.hpp"
#include "kesto_ui/paint/image.hpp"
#include "kesto_ui/widgets/widget.hpp"
#include "kesto_ui/widgets/window_hooks.hpp"

#include <kesto_player/engine.hpp>
#include <kesto_player/mpris.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kesto_ui::widget::video_player {

// A marked stretch of the timeline, as fractions of the duration.
struct SponsorMark {
    float start = 0;
    float end = 0;
    Color color;

    friend bool operator==(const SponsorMark&, const SponsorMark&) = default;
};

// A choice menu in the player's settings; `selected` is kept within the options.
struct PlayerSetting {
    PlayerSetting(std::string key, std::string title, std::vector<std::string> options, std::size_t selected,
                  std::uint8_t icon, std::uint32_t kind);

    std::string key;
    std::string title;
    std::vector<std::string> options;
    std::size_t selected = 0;
    std::uint8_t icon = 255;
    std::uint32_t kind = 0;

    friend bool operator==(const PlayerSetting&, const PlayerSetting&) = default;
};

// An option picked in a settings menu, waiting for the application to act on it.
struct SettingChoice {
    std::string setting;
    std::size_t index = 0;

    friend bool operator==(const SettingChoice&, const SettingChoice&) = default;
};

enum class PlayerStatus : std::uint8_t { NoMedia, Loading, Buffering, Playing, Paused, Ended, Error };

using NowPlaying = kesto_player::mpris::NowPlaying;
using Clock = std::function<std::chrono::steady_clock::time_point()>;
// Gets the UI loop to run a frame: told of each decoded frame and of each call from the desktop's
// media controls, on their threads. A plain function, as it may be told after the player is gone;
// the window hands its own in. Null: nothing is woken, and a playing video is polled instead.
using Waker = void (*)();

// The kit's video surface: the newest decoded frame letterboxed on black, a control bar (play,
// timeline with marks, time, settings, full screen) that shows on activity and hides after a
// while of playback, the status of the stream and the desktop's media controls. Playback lives
// in the engine; the player outlives view rebuilds, so hover, focus and window mode live here.
// UI thread only.
class VideoPlayer final : public Widget {
public:
    VideoPlayer();
    explicit VideoPlayer(Clock clock, Waker waker = nullptr);
    static VideoPlayer with_engine(kesto_player::engine::MediaEngine engine, Clock clock = {}, Waker waker = nullptr);

    kesto_player::engine::MediaEngine* engine() { return engine_ ? &*engine_ : nullptr; }
    const kesto_player::engine::MediaEngine* engine() const { return engine_ ? &*engine_ : nullptr; }
    void replace_engine(kesto_player::engine::MediaEngine engine);

    // Playback; without an engine these change nothing.
    void open(const kesto_player::engine::MediaSource& source);
    // Lets go of the source: its picture, position, length and state go, and nothing of it shows
    // until the next source opens. The player then reads `notice` (what it waits for, or why it
    // has nothing to play).
    void close(std::string notice);
    // What the player says while it has no source; replaced by the next `close` or `set_notice`.
    void set_notice(std::string notice);
    const std::string& notice() const { return notice_; }
    void play();
    void pause();
    void toggle_play();
    // The position shows the target at once, before the stream has moved.
    void seek(std::int64_t position_ms);
    // Where the earliest seek since the last call landed, whoever asked for it: the timeline, the
    // keys, the desktop's media controls or the application.
    std::optional<std::int64_t> take_earliest_seek() { return std::exchange(earliest_seek_ms_, std::nullopt); }

    PlayerStatus status() const { return status_; }
    const std::string& error_text() const { return error_; }
    int buffering_percent() const { return buffering_; }
    std::int64_t position_ms() const { return position_ms_; }
    // The stream's own length once it reports one; until then the expected length, else none.
    std::optional<std::int64_t> duration_ms() const;
    // The length the application knows from elsewhere, shown until the stream reports its own.
    // Opening a source forgets it.
    void set_expected_duration_ms(std::optional<std::int64_t> duration_ms);
    bool is_playing() const
    {
        return status_ == PlayerStatus::Playing || (status_ == PlayerStatus::Buffering && wants_play_);
    }
    const SharedImage& picture() const { return picture_; }

    // Timeline marks and the settings menu, replaced by every rebuild of the page around it.
    void set_sponsor_marks(std::vector<SponsorMark> marks);
    const std::vector<SponsorMark>& sponsor_marks() const { return marks_; }
    void set_setting(PlayerSetting setting);
    const std::vector<PlayerSetting>& settings() const { return settings_; }
    bool settings_menu_open() const { return menu_open_; }
    std::vector<SettingChoice> take_setting_choices() { return std::exchange(choices_, {}); }

    void reveal_controls();
    bool controls_visible() const;

    // Window mode: true asks for full screen. The changed marker stays until the window applied it.
    bool window_mode() const { return window_mode_; }
    bool window_mode_changed() const { return window_mode_changed_; }
    void set_window_state(bool fullscreen);
    std::optional<bool> requested_window_state() const;
    // The window has applied the mode: the changed marker goes.
    void acknowledge_window_state() { window_mode_changed_ = false; }
    ContentSize content_size() const;

    // Desktop media controls.
    std::expected<void, std::string> enable_mpris(const std::string& bus_suffix, const std::string& identity,
                                                  std::optional<std::string> bus_address = {});
    bool mpris_enabled() const { return mpris_.has_value(); }
    void set_now_playing(NowPlaying now_playing);
    // Publishes the state and carries out what the desktop asked since the last call.
    void pump_media_controls();

    void set_redraw() { needs_redraw_ = true; }

    // Widget.
    std::string_view type_name() const override { return "kesto_ui::widget::video_player::VideoPlayer"; }
    std::string_view name() const override { return "VideoPlayer"; }
    std::optional<std::string_view> id() const override { return "video_player"; }
    void sync(FrameContext& frame) override;
    layout::NodeId build_layout(layout::Tree& tree, const LayoutContext& context, NodeRegistry& registry) override;
    void apply_layout(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y) override;
    void draw(Scene& scene, const Affine& transform, text_render::TextRenderer& text, const Theme& theme,
              DrawContext& context) override;
    void handle_event(EventContext& event, layout::NodeId node) override;
    Rect bounds() const override { return bounds_; }
    std::uint8_t cursor_shape(double x, double y) const override;
    bool is_focusable() const override { return true; }
    void set_focus(bool focused) override;
    bool has_focus() const override { return focused_; }
    std::optional<a11y::AccessNode> accessibility() const override;
    bool needs_animation_frame() const override;
    std::optional<WakeInstant> next_wake_deadline() const override;
    bool needs_redraw() const override { return needs_redraw_; }
    void mark_drawn() override { needs_redraw_ = false; }
    bool is_layout_dirty() const override { return false; }

private:
    struct Parts;
    Parts parts() const;
    // Nothing of the last source stays: picture, error, position, length; the status becomes `status`.
    void forget_source(PlayerStatus status);
    void apply_event(const kesto_player::engine::EngineEvent& event);
    void take_frame();
    void choose(std::size_t setting, std::size_t option);
    void press(Point at);
    bool key(const KeyInput& key);
    kesto_player::mpris::PlayerStatus media_status() const;
    Affine picture_placement(double pixel_scale) const;

    Clock clock_;
    Waker waker_ = nullptr;
    std::optional<kesto_player::engine::MediaEngine> engine_;
    std::optional<kesto_player::mpris::MprisService> mpris_;
    NowPlaying now_playing_;
    SharedImage picture_;
    std::vector<SponsorMark> marks_;
    std::vector<PlayerSetting> settings_;
    std::vector<SettingChoice> choices_;
    std::string error_;
    std::string notice_;
    Rect bounds_;
    // The size last asked of the engine, in device pixels.
    std::pair<std::uint32_t, std::uint32_t> view_size_{0, 0};
    std::optional<std::chrono::steady_clock::time_point> controls_until_;
    std::int64_t position_ms_ = 0;
    std::optional<std::int64_t> earliest_seek_ms_;
    std::optional<std::int64_t> expected_duration_ms_;
    PlayerStatus status_ = PlayerStatus::NoMedia;
    int buffering_ = 100;
    bool wants_play_ = false;
    // Closed: the engine's last frames, position and events are of a source let go of.
    bool closed_ = false;
    bool hovered_ = false;
    bool focused_ = false;
    bool menu_open_ = false;
    bool window_mode_ = false;
    bool window_mode_changed_ = false;
    bool needs_redraw_ = true;
};

} // namespace kesto_ui::widget::video_player
