#include "app/app.hpp"

#include "actions/action_resources.hpp"

#include <kesto_ui/format.hpp>
#include <kesto_ui/widget/video_player.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace ambro::app {

using kesto_ui::format::timecode;
using kesto_ui::format::whole_seconds;
using kesto_ui::widget::ActionEmitter;

namespace {

std::optional<kesto_actions::ActionBinding> unit_binding(const kesto_actions::Resource& resource,
                                                          std::string_view action)
{
    const auto* spec = resource.action(action);
    if (!spec || !spec->payload) return std::nullopt;
    return kesto_actions::ActionBinding::unit_for(resource.id, std::string(action), *spec->payload);
}

} // namespace

// Ids come from cards, links and other devices: an empty or malformed one opens and records nothing.
bool is_valid_video_id(std::string_view id)
{
    if (id.empty() || id.size() > 256) return false;
    return std::ranges::none_of(id, [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f || c == ' ' || c == '/' || c == '?' || c == '#' || c == '&';
    });
}

std::optional<std::string> AmbroApp::save_for_quit() { return history_->save_for_quit(); }

std::optional<double> AmbroApp::current_video_duration() const
{
    const auto* watch = std::get_if<route::Watch>(&model_->route);
    if (!watch) return std::nullopt;
    const Video* video = model_->video_by_id(watch->video_id);
    if (!video) return std::nullopt;
    return static_cast<double>(video->duration);
}

void AmbroApp::navigate_to(const std::string& video_id)
{
    if (!is_valid_video_id(video_id)) {
        model_->push_notice("That video is no longer available");
        return;
    }
    (void)history_->record_watched(video_id);
    push_route(route::Watch{video_id});
    model_->playback_position = 0.0;
    model_->playing = true;
    autoplayed_ = false;
    skipped_segment_.reset();
    api::fetch_request::Enrich enrich = enrichment_wanted(video_id, model_->settings);
    enrichment_seen_ = enrich;
    // Previews show sample data, and a switched-off service must not learn what is watched.
    if (live_services_ && (enrich.segments || enrich.branding || enrich.dislikes))
        send_fetch_request(std::move(enrich));
    // The page's own reply names the owner's picture and subscribers: a channel page is asked for
    // only once it has come without them, never ahead of it.
    open_video_details(video_id);
}

void AmbroApp::open_video_details(const std::string& video_id)
{
    if (!live_services_) return;
    asked_route_ = model_->route;
    model_->video_loads.start(video_id);
    video_details_requested_.insert(video_id);
    send_fetch_request(api::fetch_request::OpenVideo{video_id});
}

api::fetch_request::Enrich enrichment_wanted(std::string video_id, const LibrarySettings& settings)
{
    return {std::move(video_id), settings.sponsorblock,
            settings.dearrow && (settings.dearrow_titles || settings.dearrow_thumbnails), settings.return_dislike};
}

void AmbroApp::enrich_on_switch()
{
    const auto* watch = std::get_if<route::Watch>(&model_->route);
    api::fetch_request::Enrich now = enrichment_wanted(watch ? watch->video_id : std::string(), model_->settings);
    api::fetch_request::Enrich before = std::exchange(enrichment_seen_, now);
    // Only the services that came on: the others answered when the video opened.
    api::fetch_request::Enrich missing{now.video_id, now.segments && !before.segments, now.branding && !before.branding,
                                       now.dislikes && !before.dislikes};
    if (!watch || !live_services_ || !(missing.segments || missing.branding || missing.dislikes)) return;
    send_fetch_request(std::move(missing));
}

void AmbroApp::sync_watch_stream()
{
    if (!live_services_) return;
    if (const auto* watch = std::get_if<route::Watch>(&model_->route)) {
        if (stream_requested_for_ != watch->video_id) {
            stream_requested_for_ = watch->video_id;
            player_video_.reset();
            // Nothing of the video before stays under this one's title while its stream is found.
            player_->close(std::string(finding_stream_text));
            send_fetch_request(api::fetch_request::ResolveStream{watch->video_id});
        }
        // Until the stream tells its own, the player shows the length the page knows, or none.
        const Video* video = model_->video_by_id(watch->video_id);
        if (player_video_ != watch->video_id && video && video->duration > 0)
            player_->set_expected_duration_ms(std::int64_t(video->duration) * 1000);
        return;
    }
    if (!stream_requested_for_) return;
    stream_requested_for_.reset();
    player_video_.reset();
    player_->pause();
}

void AmbroApp::seeked_to(std::int64_t position_ms)
{
    if (skipped_segment_ && position_ms < skipped_segment_->end_ms) skipped_segment_.reset();
}

bool AmbroApp::sponsor_skip()
{
    // The timeline, the arrow keys, the media controls and the application all seek the player.
    if (auto landed = player_->take_earliest_seek()) seeked_to(*landed);
    if (!model_->settings.sponsorblock) return false;
    const auto* watch = std::get_if<route::Watch>(&model_->route);
    if (!watch) return false;
    const Video* video = model_->video_by_id(watch->video_id);
    if (!video) return false;
    double position = model_->playback_position;
    // Back before the skipped segment (or another video): entering it again skips again.
    if (skipped_segment_ && (skipped_segment_->video_id != video->id || position < skipped_segment_->start))
        skipped_segment_.reset();
    for (const Segment& segment : video->sponsor) {
        if (!sponsor_category_skips(model_->settings, segment.category)) continue;
        if (!(segment.start <= position && position < segment.end)) continue;
        // The seek has not landed yet, or a late position report reads inside the segment we left.
        if (skipped_segment_ && skipped_segment_->start == segment.start) return false;
        auto end_ms = static_cast<std::int64_t>(segment.end * 1000.0);
        model_->playback_position = segment.end;
        player_->seek(end_ms);
        // Our own seek, short of the end when the stream is shorter, re-arms nothing.
        (void)player_->take_earliest_seek();
        skipped_segment_ = SkippedSegment{video->id, segment.start, end_ms};
        model_->push_notice(fmt::format("Skipped {} ({}–{})", display_label(segment.category),
                                       timecode(whole_seconds(segment.start)), timecode(whole_seconds(segment.end))));
        return true;
    }
    return false;
}

bool AmbroApp::autoplay_next(bool stream_ended)
{
    if (!model_->settings.autoplay) return false;
    const auto* watch = std::get_if<route::Watch>(&model_->route);
    if (!watch) return false;
    const Video* video = model_->video_by_id(watch->video_id);
    if (!video) return false;
    if (!stream_ended && model_->playback_position < static_cast<double>(video->duration) - 0.001) return false;
    auto related = model_->related_videos(watch->video_id);
    if (related.empty() || related.front()->id == watch->video_id) return false;
    std::string next = related.front()->id;
    navigate_to(next);
    return true;
}

void AmbroApp::current_video_bindings()
{
    const auto* watch = std::get_if<route::Watch>(&model_->route);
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
    auto tree = build_action_tree(*model_);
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

} // namespace ambro::app
