#include "app/playback.hpp"

#include "actions/action_contracts.hpp"
#include "actions/action_resources.hpp"
#include "app/app_logger.hpp"
#include "library/app_id.hpp"
#include "screens/watch_player_state.hpp"
#include "stores/library_document.hpp"

#include <kesto_runtime/log.hpp>
#include <kesto_ui/text/format.hpp>
#include <kesto_ui/video/video_player.hpp>
#include <kesto_ui/window/wake.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace ambro::app {

using kesto_player::engine::MediaEngine;
using kesto_player::engine::MediaSource;
using kesto_ui::format::timecode;
using kesto_ui::format::whole_seconds;
using kesto_ui::widget::ActionEmitter;
using kesto_ui::widget::video_player::VideoPlayer;

namespace {

std::optional<kesto_actions::ActionBinding> unit_binding(const kesto_actions::Resource& resource,
                                                         std::string_view action)
{
    const auto* spec = resource.action(action);
    if (!spec || !spec->payload) return std::nullopt;
    return kesto_actions::ActionBinding::unit_for(resource.id, std::string(action), *spec->payload);
}

// The community services the settings ask for a video.
api::fetch_request::Enrich enrichment_wanted(std::string video_id, const LibrarySettings& settings)
{
    return {std::move(video_id), settings.sponsorblock,
            settings.dearrow && (settings.dearrow_titles || settings.dearrow_thumbnails), settings.return_dislike};
}

} // namespace

Playback::Playback(PlaybackState& state, const AmbroModel& model, const AppSetup& setup,
                   const kesto_actions::ActionHost& library_host, LibraryProjector& projector, Navigation& navigation,
                   HistoryAndDevices& history, FetchResults& fetch)
    : state_(state), model_(model), setup_(setup), library_host_(library_host), projector_(projector),
      navigation_(navigation), history_(history), fetch_(fetch),
      player_(widgets::player_host::new_shared_player(VideoPlayer({}, kesto_ui::wake::wake_loop)))
{
}

void Playback::ensure_engine()
{
    if (!player_->engine()) player_->replace_engine(setup_.make_engine());
}

std::optional<double> Playback::current_video_duration() const
{
    const auto* watch = std::get_if<route::Watch>(&model_.screen.route);
    if (!watch) return std::nullopt;
    const Video* video = model_.fetched.video_by_id(watch->video_id);
    if (!video) return std::nullopt;
    return static_cast<double>(video->duration);
}

void Playback::open_video(const std::string& video_id)
{
    if (!is_valid_video_id(video_id)) {
        navigation_.push_notice("That video is no longer available");
        return;
    }
    (void)history_.record_watched(video_id);
    navigation_.push_route(route::Watch{video_id});
    state_.position = 0.0;
    state_.playing = true;
    autoplayed_ = false;
    skipped_segment_.reset();
    api::fetch_request::Enrich enrich = enrichment_wanted(video_id, model_.library.settings);
    enrichment_seen_ = enrich;
    // Previews show sample data, and a switched-off service must not learn what is watched.
    if (fetch_.live() && (enrich.segments || enrich.branding || enrich.dislikes)) (void)fetch_.send(std::move(enrich));
    // The page's own reply names the owner's picture and subscribers: a channel page is asked for
    // only once it has come without them, never ahead of it.
    fetch_.open_video_details(video_id);
}

void Playback::enrich_on_switch()
{
    const auto* watch = std::get_if<route::Watch>(&model_.screen.route);
    api::fetch_request::Enrich now =
        enrichment_wanted(watch ? watch->video_id : std::string(), model_.library.settings);
    api::fetch_request::Enrich before = std::exchange(enrichment_seen_, now);
    // Only the services that came on: the others answered when the video opened.
    api::fetch_request::Enrich missing{now.video_id, now.segments && !before.segments, now.branding && !before.branding,
                                       now.dislikes && !before.dislikes};
    if (!watch || !fetch_.live() || !(missing.segments || missing.branding || missing.dislikes)) return;
    (void)fetch_.send(std::move(missing));
}

void Playback::sync_watch_stream()
{
    if (!fetch_.live()) return;
    if (const auto* watch = std::get_if<route::Watch>(&model_.screen.route)) {
        if (stream_requested_for_ != watch->video_id) {
            stream_requested_for_ = watch->video_id;
            player_video_.reset();
            // Nothing of the video before stays under this one's title while its stream is found.
            player_->close(std::string(finding_stream_text));
            if (auto refused = fetch_.send(api::fetch_request::ResolveStream{watch->video_id}))
                player_->set_notice(*refused);
        }
        // Until the stream tells its own, the player shows the length the page knows, or none.
        const Video* video = model_.fetched.video_by_id(watch->video_id);
        if (player_video_ != watch->video_id && video && video->duration > 0)
            player_->set_expected_duration_ms(std::int64_t(video->duration) * 1000);
        return;
    }
    if (!stream_requested_for_) return;
    stream_requested_for_.reset();
    player_video_.reset();
    player_->pause();
}

void Playback::seeked_to(std::int64_t position_ms)
{
    if (skipped_segment_ && position_ms < skipped_segment_->end_ms) skipped_segment_.reset();
}

bool Playback::sponsor_skip()
{
    // The timeline, the arrow keys, the media controls and the application all seek the player.
    if (auto landed = player_->take_earliest_seek()) seeked_to(*landed);
    if (!model_.library.settings.sponsorblock) return false;
    const auto* watch = std::get_if<route::Watch>(&model_.screen.route);
    if (!watch) return false;
    const Video* video = model_.fetched.video_by_id(watch->video_id);
    if (!video) return false;
    double position = state_.position;
    // Back before the skipped segment (or another video): entering it again skips again.
    if (skipped_segment_ && (skipped_segment_->video_id != video->id || position < skipped_segment_->start))
        skipped_segment_.reset();
    for (const Segment& segment : video->sponsor) {
        if (!sponsor_category_skips(model_.library.settings, segment.category)) continue;
        if (!(segment.start <= position && position < segment.end)) continue;
        // The seek has not landed yet, or a late position report reads inside the segment we left.
        if (skipped_segment_ && skipped_segment_->start == segment.start) return false;
        auto end_ms = static_cast<std::int64_t>(segment.end * 1000.0);
        state_.position = segment.end;
        player_->seek(end_ms);
        // Our own seek, short of the end when the stream is shorter, re-arms nothing.
        (void)player_->take_earliest_seek();
        skipped_segment_ = SkippedSegment{video->id, segment.start, end_ms};
        navigation_.push_notice(fmt::format("Skipped {} ({}–{})", display_label(segment.category),
                                            timecode(whole_seconds(segment.start)),
                                            timecode(whole_seconds(segment.end))));
        return true;
    }
    return false;
}

bool Playback::autoplay_next(bool stream_ended)
{
    if (!model_.library.settings.autoplay) return false;
    const auto* watch = std::get_if<route::Watch>(&model_.screen.route);
    if (!watch) return false;
    const Video* video = model_.fetched.video_by_id(watch->video_id);
    if (!video) return false;
    if (!stream_ended && state_.position < static_cast<double>(video->duration) - 0.001) return false;
    auto related = model_.fetched.related_videos(watch->video_id);
    if (related.empty() || related.front()->id == watch->video_id) return false;
    std::string next = related.front()->id;
    open_video(next);
    return true;
}

void Playback::current_video_bindings()
{
    const auto* watch = std::get_if<route::Watch>(&model_.screen.route);
    auto drop = [&] {
        play_pause_emitter_ = ActionEmitter();
        share_emitter_ = ActionEmitter();
        bindings_video_.reset();
    };
    if (!watch) {
        drop();
        return;
    }
    if (bindings_video_ == watch->video_id) return;
    auto tree = build_action_tree(model_);
    const kesto_actions::Resource* current = nullptr;
    std::string id = fmt::format("ambro.current:{}", watch->video_id);
    for (const auto& root : tree)
        if (!current) current = root.find(id);
    if (!current) {
        drop();
        return;
    }
    play_pause_emitter_ = ActionEmitter(unit_binding(*current, "play-pause"));
    share_emitter_ = ActionEmitter(unit_binding(*current, "share"));
    bindings_video_ = watch->video_id;
}

bool Playback::sync_controls(automerge::Document* document)
{
    bool changed = false;
    player_->pump_media_controls();
    const auto& choices = screens::watch::resolution_options;
    for (const auto& choice : player_->take_setting_choices()) {
        if (choice.setting != "resolution" || choice.index >= choices.size()) continue;
        std::string quality(choices[choice.index]);
        if (quality == model_.library.settings.preferred_quality) continue;
        // The document holds the preference; the model shows what it holds.
        if (!document) continue;
        action::SetPreferredQuality chosen{std::move(quality)};
        if (!library_host_.dispatch_with_context(*document, action_label(app_id, own_actor, chosen),
                                                 encode_action(chosen)))
            continue;
        if (projector_.read(*document)) changed = true;
    }
    return changed;
}

Playback::StateSync Playback::sync_state()
{
    const auto* watch = std::get_if<route::Watch>(&model_.screen.route);
    if (!watch || player_video_ != watch->video_id) return {};
    // The player paints its own position and state: a tick changes the page only when it crosses a
    // segment boundary or ends the video.
    state_.position = static_cast<double>(player_->position_ms()) / 1000.0;
    state_.playing = player_->is_playing();
    double& played = state_.played_to[watch->video_id];
    played = std::max(played, state_.position);
    bool changed = sponsor_skip();
    std::optional<double> shown;
    if (model_.library.settings.sponsorblock)
        if (const Video* video = model_.fetched.video_by_id(watch->video_id))
            for (const Segment& segment : video->sponsor)
                if (sponsor_category_shown(model_.library.settings, segment.category) &&
                    segment.start <= state_.position && state_.position < segment.end) {
                    shown = segment.end;
                    break;
                }
    if (shown != shown_segment_end_) {
        shown_segment_end_ = shown;
        changed = true;
    }
    changed = autoplay_at_stream_end() || changed;
    auto at = static_cast<std::uint64_t>(std::max<std::int64_t>(0, player_->position_ms()));
    // Ticks lay nothing out, so observers of what the window shows hear of playback here.
    std::pair<bool, std::uint64_t> reported{state_.playing, at / 1000};
    bool report = setup_.after_layout && reported != reported_playback_;
    if (report) reported_playback_ = reported;
    return {changed, report};
}

bool Playback::autoplay_at_stream_end()
{
    const auto* watch = std::get_if<route::Watch>(&model_.screen.route);
    if (autoplayed_ || !watch || player_video_ != watch->video_id) return false;
    // Only the stream's own length counts: a catalogue length shown meanwhile may be wrong.
    const auto* engine = player_->engine();
    bool duration_known = engine && engine->duration_ms().has_value();
    auto duration = static_cast<std::uint64_t>(std::max<std::int64_t>(0, player_->duration_ms().value_or(0)));
    auto at = static_cast<std::uint64_t>(std::max<std::int64_t>(0, player_->position_ms()));
    bool ended = player_->status() == kesto_ui::widget::video_player::PlayerStatus::Ended ||
                 (duration_known && duration > 0 && duration - 1 < at + 250);
    if (!ended) return false;
    // Moving on clears the mark for the next video; an id that cannot be opened keeps it, so it is told once.
    autoplayed_ = true;
    if (autoplay_next(true)) return true;
    // Nothing to move on to yet: the related videos may still arrive.
    autoplayed_ = false;
    return false;
}

void Playback::stream_arrived(const api::fetch_event::Stream& stream)
{
    std::optional<kesto_ui::widget::video_player::NowPlaying> now_playing;
    std::optional<std::int64_t> known_length;
    if (const Video* video = model_.fetched.video_by_id(stream.video_id)) {
        if (video->duration > 0) known_length = std::int64_t(video->duration) * 1000;
        kesto_ui::widget::video_player::NowPlaying record;
        record.video_id = video->id;
        record.title = display_title(model_.library, *video);
        record.artist = video->channel_name;
        record.artwork_url = video->thumbnail_url;
        now_playing = std::move(record);
    }
    ensure_engine();
    player_->open(kesto_player::engine::MediaSource::url(stream.url));
    // Until the stream reports its length, the player shows the one the catalogue gave.
    player_->set_expected_duration_ms(known_length);
    player_->play();
    if (now_playing) player_->set_now_playing(std::move(*now_playing));
    if (fetch_.live() && !media_controls_enabled_) {
        media_controls_enabled_ = true;
        (void)player_->enable_mpris("kesto-ambro", "Kesto Ambro");
    }
    player_video_ = stream.video_id;
    state_.playing = true;
    logger().debug("stream loaded into player", {kesto_runtime::log::field("quality", stream.label),
                                                 kesto_runtime::log::field("has_audio", stream.has_audio)});
}

void Playback::sync_player_once()
{
    kesto_ui::widget::FrameContext frame;
    player_->sync(frame);
}

bool Playback::wait_for_player(std::chrono::seconds timeout, const std::function<bool()>& done)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        sync_player_once();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    return false;
}

void Playback::stream_failed(const std::string& video_id, bool unreachable)
{
    if (player_video_ != video_id)
        player_->set_notice(std::string(unreachable ? unreachable_stream_text : no_stream_text));
}

void Playback::ask_stream_again(const std::string& video_id)
{
    if (player_video_ != video_id) stream_requested_for_.reset();
}

bool Playback::awaiting_stream() const
{
    const auto* watch = std::get_if<route::Watch>(&model_.screen.route);
    return watch && fetch_.live() && stream_requested_for_ == watch->video_id && player_video_ != watch->video_id;
}

void Playback::seek_fraction(double fraction)
{
    auto duration = current_video_duration();
    if (!duration) return;
    double target = std::clamp(fraction * *duration, 0.0, *duration);
    if (std::isnan(target)) target = 0.0;
    state_.position = target;
    player_->seek(static_cast<std::int64_t>(target * 1000.0));
    seeked_to(static_cast<std::int64_t>(target * 1000.0));
    sponsor_skip();
    autoplay_next();
}

void Playback::skip_to(double seconds)
{
    auto duration = current_video_duration();
    if (!duration) return;
    double target = std::clamp(std::isnan(seconds) ? 0.0 : seconds, 0.0, *duration);
    state_.position = target;
    player_->seek(static_cast<std::int64_t>(target * 1000.0));
    navigation_.push_notice(fmt::format("Skipped to {}", timecode(whole_seconds(target))));
}

void Playback::toggle_play()
{
    player_->toggle_play();
    state_.playing = player_->is_playing();
}

void Playback::play_pause()
{
    current_video_bindings();
    if (play_pause_emitter_.binding()) (void)play_pause_emitter_.emit();
}

void Playback::copy_share_link(const std::string& video_id)
{
    const auto* watch = std::get_if<route::Watch>(&model_.screen.route);
    if (!watch || watch->video_id != video_id) return;
    current_video_bindings();
    if (share_emitter_.binding()) (void)share_emitter_.emit();
}

std::optional<kesto_ui::widget::ControlInvocation> Playback::take_control_invocation()
{
    if (auto next = play_pause_emitter_.take()) return next;
    return share_emitter_.take();
}

void Playback::add_control_bindings(std::vector<kesto_ui::widget::ControlBindingMetadata>& bindings) const
{
    if (play_pause_emitter_.binding()) bindings.push_back({"ambro.watch.play-pause", play_pause_emitter_.binding()});
    if (share_emitter_.binding()) bindings.push_back({"ambro.watch.share", share_emitter_.binding()});
}

void Playback::refresh_availability(const kesto_ui::widget::AvailableActions& available)
{
    play_pause_emitter_.refresh_availability(available);
    share_emitter_.refresh_availability(available);
}

void Playback::play_demo(const std::string& video_id)
{
    player_->replace_engine(MediaEngine::new_synthesized());
    player_->open(MediaSource::url(setup_.demo_clip_url));
    player_->seek(45'000);
    player_->play();
    player_->reveal_controls();
    sync_player_once();
    player_video_ = video_id;
}

void Playback::pause_demo(std::string video_id)
{
    player_ = widgets::player_host::new_shared_player(
        VideoPlayer::with_engine(MediaEngine::new_synthesized(), {}, kesto_ui::wake::wake_loop));
    player_->open(MediaSource::url(setup_.demo_clip_url));
    player_->seek(30'000);
    sync_player_once();
    player_->pause();
    player_video_ = std::move(video_id);
}

void Playback::play_until_past_30s(std::string video_id, const MediaSource& source)
{
    ensure_engine();
    player_->open(source);
    player_->play();
    player_->reveal_controls();
    const auto initial = VideoPlayer().status();
    (void)wait_for_player(std::chrono::seconds(25), [&] { return player_->status() != initial; });
    if (player_->duration_ms().value_or(0) > 40'000) {
        player_->seek(32'000);
        (void)wait_for_player(std::chrono::seconds(15), [&] {
            const auto* engine = player_->engine();
            return engine && engine->position_ms() >= 30'000;
        });
    }
    player_video_ = std::move(video_id);
}

} // namespace ambro::app
