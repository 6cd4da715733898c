/*
 * Drives a video widget on top of a media engine: pointer, key and desktop media commands become
 * engine calls, and the engine's events, position and frames come back through sync(). status_
 * follows what the engine reports, while wants_play_ remembers that play was asked for before the
 * engine confirms it. After close(), closed_ makes sync() drop engine events until the next
 * open(). Changes that affect the painting set needs_redraw_, and the two wake methods at the end
 * tell the loop when to call again.
 */
#include "video_player_parts.hpp"

#include "kesto_ui/widgets/layout_functions.hpp"

#include "base/overload.hpp"
#include "base/utf8.hpp"

#include <kesto_runtime/log.hpp>

#include <algorithm>
#include <cmath>

namespace kesto_ui::widget::video_player {
namespace {

using kesto_player::engine::EngineEvent;
using kesto_player::engine::PlaybackState;

constexpr std::int64_t key_seek_ms = 5'000;
constexpr auto controls_linger = std::chrono::seconds(3);

const kesto_runtime::log::Logger& logger()
{
    static const kesto_runtime::log::Logger instance("kesto_ui::video_player");
    return instance;
}

// Failed breaks out to the final return, which also catches a value outside the enum. With no
// default label, a compiler can warn when a new state is left out.
PlayerStatus status_of(PlaybackState state)
{
    switch (state) {
    case PlaybackState::Idle: return PlayerStatus::NoMedia;
    case PlaybackState::Loading: return PlayerStatus::Loading;
    case PlaybackState::Paused: return PlayerStatus::Paused;
    case PlaybackState::Playing: return PlayerStatus::Playing;
    case PlaybackState::Ended: return PlayerStatus::Ended;
    case PlaybackState::Failed: break;
    }
    return PlayerStatus::Error;
}

} // namespace

// Keeps selected a valid index: 7 with three options becomes 2, and an empty list gives 0. The
// check reads this->options because the parameter of the same name has been moved from, so options
// must stay declared before selected in the class.
PlayerSetting::PlayerSetting(std::string key, std::string title, std::vector<std::string> options, std::size_t selected,
                             std::uint8_t icon, std::uint32_t kind)
    : key(std::move(key)), title(std::move(title)), options(std::move(options)),
      selected(this->options.empty() ? 0 : std::min(selected, this->options.size() - 1)), icon(icon), kind(kind)
{
}

VideoPlayer::VideoPlayer() : VideoPlayer(Clock{}) {}

VideoPlayer::VideoPlayer(Clock clock, Waker waker) : clock_(std::move(clock)), waker_(waker)
{
    // An empty clock, as the default constructor passes, is replaced here so that clock_() can be
    // called elsewhere without a check.
    if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
}

VideoPlayer VideoPlayer::with_engine(kesto_player::engine::MediaEngine engine, Clock clock, Waker waker)
{
    VideoPlayer player(std::move(clock), waker);
    player.engine_.emplace(std::move(engine));
    player.engine_->set_frame_waker(waker);
    return player;
}

void VideoPlayer::replace_engine(kesto_player::engine::MediaEngine engine)
{
    engine_.emplace(std::move(engine));
    engine_->set_frame_waker(waker_);
    // A zero size differs from that of a visible player, so the next draw() tells the new engine
    // its view size. With the old value kept, an unchanged layout would never send it.
    view_size_ = {0, 0};
    forget_source(PlayerStatus::NoMedia);
}

// Resets what belongs to one source, for open(), close() and replace_engine(). buffering_ goes
// back to 100 because a lower leftover would make apply_event() show Buffering for the next
// source. The expected duration goes too, so it has to be set after open(), while settings, marks
// and now-playing data stay.
void VideoPlayer::forget_source(PlayerStatus status)
{
    picture_.reset();
    status_ = status;
    error_.clear();
    position_ms_ = 0;
    expected_duration_ms_.reset();
    buffering_ = 100;
    wants_play_ = false;
    needs_redraw_ = true;
}

void VideoPlayer::open(const kesto_player::engine::MediaSource& source)
{
    if (!engine_) return;
    engine_->open(source);
    closed_ = false;
    notice_.clear();
    // This clears wants_play_, so play() has to follow open(); a wish expressed earlier is lost.
    forget_source(PlayerStatus::Loading);
}

void VideoPlayer::close(std::string notice)
{
    // The engine is kept and only paused, and a second close() does not pause it again. The notice
    // must be stored separately, since forget_source() leaves it alone.
    if (engine_ && !closed_) engine_->pause();
    closed_ = true;
    notice_ = std::move(notice);
    forget_source(PlayerStatus::NoMedia);
    reveal_controls();
}

void VideoPlayer::set_notice(std::string notice)
{
    if (notice == notice_) return;
    notice_ = std::move(notice);
    needs_redraw_ = true;
}

void VideoPlayer::play()
{
    // Nothing to play: the notice says why, and nothing waits for a stream that is not coming.
    if (!engine_ || closed_) {
        reveal_controls();
        return;
    }
    // Set before the engine confirms, so needs_animation_frame() keeps the loop polling until the
    // new state arrives.
    wants_play_ = true;
    engine_->play();
    needs_redraw_ = true;
}

void VideoPlayer::pause()
{
    if (!engine_) return;
    wants_play_ = false;
    engine_->pause();
    needs_redraw_ = true;
}

void VideoPlayer::toggle_play()
{
    // While loading, a play already asked for counts as playing, so a second press cancels it
    // instead of asking again.
    if (is_playing() || (wants_play_ && status_ == PlayerStatus::Loading))
        pause();
    else
        play();
}

void VideoPlayer::seek(std::int64_t position_ms)
{
    if (!engine_ || closed_) return;
    position_ms_ = std::clamp<std::int64_t>(position_ms, 0, duration_ms().value_or(position_ms));
    // Keeps the lowest target while it holds a value: seeks to 40,000, 15,000 and 30,000 ms leave
    // 15,000.
    earliest_seek_ms_ = std::min(earliest_seek_ms_.value_or(position_ms_), position_ms_);
    // position_ms_ has already moved to the target, so relative seeks add up before the next
    // sync(): two right arrows from 10,000 ms in a long video reach 20,000.
    engine_->seek(position_ms_);
    needs_redraw_ = true;
}

// A positive length from the engine wins; a missing, zero or negative one falls back to the
// expected duration. Once closed, the engine is not asked, as it may still hold the old source.
std::optional<std::int64_t> VideoPlayer::duration_ms() const
{
    auto known = engine_ && !closed_ ? engine_->duration_ms() : std::nullopt;
    if (known && *known > 0) return *known;
    return expected_duration_ms_;
}

void VideoPlayer::set_expected_duration_ms(std::optional<std::int64_t> duration_ms)
{
    // Zero and negative lengths mean unknown. Converting them before the comparison keeps a
    // repeated 0 from causing a repaint.
    if (duration_ms && *duration_ms <= 0) duration_ms.reset();
    if (duration_ms == expected_duration_ms_) return;
    expected_duration_ms_ = duration_ms;
    needs_redraw_ = true;
}

void VideoPlayer::set_sponsor_marks(std::vector<SponsorMark> marks)
{
    if (marks == marks_) return;
    marks_ = std::move(marks);
    needs_redraw_ = true;
}

void VideoPlayer::set_setting(PlayerSetting setting)
{
    // The key identifies a setting: a known key is replaced in place, so its menu position holds,
    // and a new one goes to the end. An identical setting returns without a repaint.
    auto same = std::ranges::find(settings_, setting.key, &PlayerSetting::key);
    if (same == settings_.end()) {
        settings_.push_back(std::move(setting));
    } else if (*same != setting) {
        *same = std::move(setting);
    } else {
        return;
    }
    needs_redraw_ = true;
}

void VideoPlayer::reveal_controls()
{
    // Each call restarts the full three seconds, so steady pointer movement keeps the controls up.
    controls_until_ = clock_() + controls_linger;
    needs_redraw_ = true;
}

bool VideoPlayer::controls_visible() const
{
    // The timer matters only during playback with the menu closed; in other states the controls
    // stay up whatever controls_until_ holds.
    if (menu_open_ || !is_playing()) return true;
    return controls_until_ && clock_() < *controls_until_;
}

void VideoPlayer::set_window_state(bool fullscreen)
{
    if (fullscreen == window_mode_) return;
    window_mode_ = fullscreen;
    window_mode_changed_ = true;
    needs_redraw_ = true;
}

std::optional<bool> VideoPlayer::requested_window_state() const
{
    // The separate flag lets the caller tell "nothing requested" from a request to leave
    // fullscreen, which is also false.
    return window_mode_changed_ ? std::optional<bool>(window_mode_) : std::nullopt;
}

// Kind 2 carries the picture's aspect ratio in thousandths; kind 1 means "no picture yet".
ContentSize VideoPlayer::content_size() const
{
    // Zero height is treated like no picture, which also keeps the division below from dividing by
    // zero.
    if (!picture_ || picture_->height == 0) return {1, 0, false};
    // A 1920 by 1080 picture gives 1777.8, rounded to 1778.
    return {2, std::uint32_t(std::lround(1000.0 * picture_->width / picture_->height)), false};
}

std::expected<void, std::string> VideoPlayer::enable_mpris(const std::string& bus_suffix, const std::string& identity,
                                                           std::optional<std::string> bus_address)
{
    // A second call succeeds without starting another service, and its arguments are ignored.
    if (mpris_) return {};
    // The loop may be asleep when the desktop calls: the call wakes it to be served.
    auto service = kesto_player::mpris::MprisService::start({bus_suffix, identity, std::move(bus_address), waker_});
    if (!service) {
        logger().warn("media controls unavailable", {kesto_runtime::log::field("error", service.error())});
        return std::unexpected(service.error());
    }
    // Data set before the service existed is handed over at once, so the desktop need not wait for
    // the next change.
    mpris_.emplace(std::move(*service));
    mpris_->set_now_playing(now_playing_);
    mpris_->set_status(media_status());
    return {};
}

void VideoPlayer::set_now_playing(NowPlaying now_playing)
{
    now_playing_ = std::move(now_playing);
    if (mpris_) mpris_->set_now_playing(now_playing_);
}

// Reduces the player's states to three: Loading and Buffering count as Paused, while no media, an
// ended video and an error count as Stopped. The length comes from the engine alone, without the
// expected duration as a fallback.
kesto_player::mpris::PlayerStatus VideoPlayer::media_status() const
{
    using kesto_player::mpris::Status;
    Status status = Status::Stopped;
    if (is_playing())
        status = Status::Playing;
    else if (status_ == PlayerStatus::Paused || status_ == PlayerStatus::Loading || status_ == PlayerStatus::Buffering)
        status = Status::Paused;
    auto known = engine_ ? engine_->duration_ms() : std::nullopt;
    return {status, position_ms_, known};
}

void VideoPlayer::pump_media_controls()
{
    if (!mpris_) return;
    // Status goes out before the commands are served and again afterwards, because a seek changes
    // position_ms_ at once. A play or pause shows up later, when the engine's state event passes
    // through sync().
    mpris_->set_status(media_status());
    using Kind = kesto_player::mpris::MediaCommand::Kind;
    for (const auto& command : mpris_->pump()) {
        switch (command.kind) {
        case Kind::Play: play(); break;
        case Kind::Pause: pause(); break;
        case Kind::PlayPause: toggle_play(); break;
        // Stop pauses and rewinds but keeps the source open, so a later play starts from the
        // beginning.
        case Kind::Stop:
            pause();
            seek(0);
            break;
        case Kind::SeekBy: seek(position_ms_ + command.ms); break;
        case Kind::SetPosition: seek(command.ms); break;
        case Kind::Next:
        case Kind::Previous: break;
        }
    }
    mpris_->set_status(media_status());
}

// Folds one engine event into the player's state. It uses engine_ unchecked, so it may run only
// after a check such as the one in sync().
void VideoPlayer::apply_event(const EngineEvent& event)
{
    using namespace kesto_player::engine;
    std::visit(base::Overload{
                   [&](const StateChanged& changed) {
                       status_ = status_of(changed.state);
                       if (status_ == PlayerStatus::Ended) wants_play_ = false;
                       // An engine may sit in Paused or Loading while its buffer fills. With
                       // buffering_ at 40 and play wanted, the user sees Buffering; if play is not
                       // wanted, Paused stays Paused.
                       if (buffering_ < 100 && (status_ == PlayerStatus::Paused || status_ == PlayerStatus::Loading) &&
                           wants_play_) {
                           status_ = PlayerStatus::Buffering;
                       }
                   },
                   [&](const Buffering& buffering) {
                       buffering_ = buffering.percent;
                       // A late buffering report must not cover an error, the end of the video or
                       // an empty player.
                       bool active = status_ != PlayerStatus::Error && status_ != PlayerStatus::Ended &&
                                     status_ != PlayerStatus::NoMedia;
                       if (buffering_ < 100 && active)
                           status_ = PlayerStatus::Buffering;
                       else if (buffering_ >= 100 && status_ == PlayerStatus::Buffering) {
                           // Buffering overwrote the earlier status, so the engine is asked which
                           // state it is in now.
                           status_ = status_of(engine_->state());
                       }
                   },
                   [&](const DurationKnown&) {},
                   [&](const EndOfStream&) {
                       status_ = PlayerStatus::Ended;
                       wants_play_ = false;
                   },
                   [&](const EngineError& error) {
                       // The engine's words name addresses and libraries: they go to the log.
                       logger().warn("playback failed", {kesto_runtime::log::field("error", error.text)});
                       status_ = PlayerStatus::Error;
                       error_ = error.text;
                       wants_play_ = false;
                   },
               },
               event);
    // Redraws even for DurationKnown, whose handler stores nothing: duration_ms() asks the engine
    // on each call, but the timeline still has to be painted again.
    needs_redraw_ = true;
}

void VideoPlayer::take_frame()
{
    auto frame = engine_->current_frame();
    if (!frame) return;
    // Without a frame the last picture stays on screen, and an unchanged picture costs no repaint.
    if (frame->picture != picture_) {
        picture_ = std::move(frame->picture);
        needs_redraw_ = true;
    }
}

void VideoPlayer::sync(FrameContext&)
{
    if (!engine_) return;
    // Polled before the closed_ check, so events that arrive after close() are dropped instead of
    // reaching the next source.
    auto events = engine_->poll_events();
    if (closed_) {
        if (controls_until_ && clock_() >= *controls_until_) controls_until_.reset();
        return;
    }
    for (const auto& event : events) apply_event(event);
    take_frame();
    auto position = std::max<std::int64_t>(engine_->position_ms(), 0);
    if (auto length = duration_ms()) position = std::min(position, *length);
    // The label shows whole seconds, so going from 4,999 to 5,000 ms repaints and going from 5,000
    // to 5,900 does not. The comparison must come before position_ms_ is overwritten.
    if (position / 1000 != position_ms_ / 1000) needs_redraw_ = true;
    position_ms_ = position;
    // The expiry needs one last repaint to take the controls off the picture; the reset keeps it
    // from repeating on each sync.
    if (controls_until_ && clock_() >= *controls_until_) {
        controls_until_.reset();
        needs_redraw_ = true;
    }
}

layout::NodeId VideoPlayer::build_layout(layout::Tree& tree, const LayoutContext&, NodeRegistry& registry)
{
    layout::Style style;
    style.width = layout::Dimension::percent(1.0f);
    style.height = layout::Dimension::percent(1.0f);
    auto node = new_leaf_node(tree, style);
    registry.insert(node, *this);
    return node;
}

void VideoPlayer::apply_layout(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y)
{
    Rect next = node_rect(tree, node, origin_x, origin_y);
    if (next != bounds_) needs_redraw_ = true;
    bounds_ = next;
}

// Records the choice in choices_ as key and index, and marks it selected. Both indexes are used
// unchecked, so they must come from the menu rows of a fresh parts().
void VideoPlayer::choose(std::size_t setting, std::size_t option)
{
    auto& chosen = settings_[setting];
    chosen.selected = option;
    choices_.push_back({chosen.key, option});
    menu_open_ = false;
}

void VideoPlayer::press(Point at)
{
    // Visibility is read before reveal_controls(), which would make hidden controls look visible
    // and let the press hit a button the user could not see.
    bool was_visible = controls_visible();
    Parts p = parts();
    reveal_controls();
    if (menu_open_) {
        // Title rows have no option, so a click on one leaves the menu open. With the menu open,
        // no press reaches the controls or picture behind it.
        for (const auto& row : p.menu_rows) {
            if (row.option && row.rect.contains(at.x, at.y)) return choose(row.setting, *row.option);
        }
        // Any click outside the options, the settings button included, closes the menu.
        if (!p.menu.contains(at.x, at.y)) menu_open_ = false;
        return;
    }
    // With the controls hidden, a press on the bar area only reveals them, while one on the
    // picture also toggles playback.
    if (!was_visible) {
        if (!p.bar.contains(at.x, at.y)) toggle_play();
        return;
    }
    if (p.settings && p.settings->contains(at.x, at.y)) {
        menu_open_ = true;
    } else if (p.fullscreen.contains(at.x, at.y)) {
        set_window_state(!window_mode_);
    } else if (p.play.contains(at.x, at.y)) {
        toggle_play();
    } else if (p.timeline_hit.contains(at.x, at.y)) {
        auto length = duration_ms();
        if (!length) return;
        // A floor of one unit avoids dividing by zero in a very narrow player. On a timeline from
        // 12 to 412, a press at 112 gives 0.25, which is 15,000 ms of a 60,000 ms video.
        double span = std::max(1.0, p.timeline.width());
        double fraction = std::clamp((at.x - p.timeline.x0) / span, 0.0, 1.0);
        seek(std::int64_t(std::llround(fraction * double(*length))));
    } else if (!p.bar.contains(at.x, at.y)) {
        toggle_play();
    }
}

bool VideoPlayer::key(const KeyInput& key)
{
    switch (key.key) {
    case NamedKey::Space:
    case NamedKey::Enter:
        // A held key is consumed without toggling again, or playback would flip back and forth.
        // Arrow keys have no such check, so holding one keeps seeking.
        if (key.repeat) return true;
        toggle_play();
        break;
    case NamedKey::ArrowLeft: seek(position_ms_ - key_seek_ms); break;
    case NamedKey::ArrowRight: seek(position_ms_ + key_seek_ms); break;
    // Escape undoes one layer at a time: first the menu, then fullscreen. With neither active it
    // is left unhandled for others to use.
    case NamedKey::Escape:
        if (menu_open_)
            menu_open_ = false;
        else if (window_mode_)
            set_window_state(false);
        else
            return false;
        break;
    default: return false;
    }
    reveal_controls();
    return true;
}

void VideoPlayer::handle_event(EventContext& event, layout::NodeId node)
{
    // Pointer positions are divided by the scale to match the units of bounds_: 300 at scale 1.5
    // becomes 200. A zero or negative scale counts as 1.
    double scale = event.scale_factor > 0 ? event.scale_factor : 1.0;
    std::visit(base::Overload{
                   [&](const PointerMoved& moved) {
                       Point at{moved.position.x / scale, moved.position.y / scale};
                       bool inside = bounds_.contains(at.x, at.y);
                       if (inside != hovered_) {
                           hovered_ = inside;
                           needs_redraw_ = true;
                       }
                       if (inside) reveal_controls();
                   },
                   [&](const PointerPressed& pressed) {
                       Point at{pressed.position.x / scale, pressed.position.y / scale};
                       if (event.handled || pressed.button != PointerButton::Primary || !bounds_.contains(at.x, at.y))
                           return;
                       press(at);
                       event.handled = true;
                       // Keys are accepted only while focused, so a click asks for focus to make
                       // the shortcuts work afterwards.
                       event.focus_request = node;
                   },
                   [&](const KeyInput& input) {
                       if (event.handled || !focused_ || !input.pressed) return;
                       if (key(input)) event.handled = true;
                   },
                   [](const auto&) {},
               },
               event.event);
}

std::uint8_t VideoPlayer::cursor_shape(double x, double y) const
{
    return bounds_.contains(x, y) ? cursor_pointer : no_cursor_preference;
}

void VideoPlayer::set_focus(bool focused)
{
    if (focused == focused_) return;
    focused_ = focused;
    needs_redraw_ = true;
}

std::optional<a11y::AccessNode> VideoPlayer::accessibility() const
{
    std::string name =
        now_playing_.title.empty() ? "Video player" : "Video player: " + base::utf8::to_lossy(now_playing_.title);
    auto node = a11y::AccessNode::with_optional_name(a11y::Role::Generic, std::move(name), bounds_);
    node.focusable = true;
    node.focused = focused_;
    return node;
}

namespace {
constexpr std::chrono::milliseconds event_look_interval{100};
} // namespace

bool VideoPlayer::needs_animation_frame() const
{
    // Each frame wakes the loop as it arrives: polling besides would paint a 60 Hz video late or
    // not at all whenever the poll's beat drifts across the frames'.
    if (status_ == PlayerStatus::Playing && engine_ && engine_->wakes_on_frames()) return false;
    // A play pressed on a paused video is seen only once the engine reports it: keep polling until then.
    return is_playing() || wants_play_ || status_ == PlayerStatus::Loading || status_ == PlayerStatus::Buffering;
}

std::optional<WakeInstant> VideoPlayer::next_wake_deadline() const
{
    std::optional<WakeInstant> wake;
    // Outside playback the controls do not time out, so their expiry needs no wake.
    if (controls_until_ && is_playing()) wake = *controls_until_;
    // Waking on frames, the player still looks at its engine's events and position a few times a second.
    if (status_ == PlayerStatus::Playing && engine_ && engine_->wakes_on_frames()) {
        auto look = clock_() + event_look_interval;
        // The earlier deadline wins: controls due to hide in 40 ms wake the loop then, not after
        // the 100 ms look interval.
        if (!wake || look < *wake) wake = look;
    }
    return wake;
}

} // namespace kesto_ui::widget::video_player
