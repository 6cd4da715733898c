#include "app/app.hpp"

#include "library/sample.hpp"

#include <cmath>

namespace ambro::app {

using kesto_player::engine::MediaSource;

namespace {

double non_negative(double value) { return std::isnan(value) || value < 0.0 ? 0.0 : value; }

} // namespace

AmbroApp AmbroApp::with_viewport_size(double width, double height) &&
{
    navigation_->set_viewport({0.0, 0.0, non_negative(width), non_negative(height)});
    return std::move(*this);
}

AmbroApp AmbroApp::with_launch_route(ViewRoute route) &&
{
    if (const auto* search = std::get_if<route::Search>(&route)) {
        navigation_->set_search_query(search->query);
        publish_text(search_text_, search->query);
    }
    navigation_->restart_at(std::move(route));
    return std::move(*this);
}

AmbroApp AmbroApp::with_offline_empty_state() &&
{
    AmbroModel start = empty_model();
    start.fetch_status.status = {"offline — network unavailable", false};
    *model_ = std::move(start);
    history_->adopt_owner_key();
    navigation_->restart_at(route::Home{});
    return std::move(*this);
}

AmbroApp AmbroApp::with_loading_state() &&
{
    AmbroModel start = empty_model();
    start.fetch_status.trending_loading = true;
    *model_ = std::move(start);
    history_->adopt_owner_key();
    navigation_->restart_at(route::Home{});
    return std::move(*this);
}

AmbroApp AmbroApp::with_device_sync_preview() &&
{
    navigation_->restart_at(route::Settings{});
    history_->devices_mut() = visual_sync_state();
    double width = bounds().x1 - bounds().x0;
    navigation_->scroll_offset("settings")->y = width < navigation_->compact_width() ? 1330.0f : 930.0f;
    return std::move(*this);
}

AmbroApp AmbroApp::with_palette_query(std::string query) &&
{
    navigation_->set_palette_open(true);
    navigation_->set_palette_query(query);
    publish_text(palette_query_, std::move(query));
    return std::move(*this);
}

AmbroApp AmbroApp::with_demo_playback() &&
{
    std::string id = model().fetched.videos.empty() ? std::string(demo_video_id) : model().fetched.videos.front().id;
    navigation_->restart_at(route::Watch{id});
    playback_->play_demo(id);
    return std::move(*this);
}

AmbroApp AmbroApp::with_model(AmbroModel model) &&
{
    publish_text(search_text_, model.screen.search_query);
    publish_text(palette_query_, model.screen.palette_query);
    *model_ = std::move(model);
    navigation_->restart_at_model_route();
    history_->start_in_memory();
    return std::move(*this);
}

AmbroApp AmbroApp::with_image_store(kesto_ui::image_store::ImageStore store) &&
{
    images_ = std::move(store);
    return std::move(*this);
}

AmbroApp AmbroApp::with_demo_clip_paused(std::string video_id) &&
{
    navigation_->restart_at(route::Watch{video_id});
    playback_->pause_demo(std::move(video_id));
    return std::move(*this);
}

AmbroApp AmbroApp::with_playing_video(std::string video_id, MediaSource source) &&
{
    navigation_->restart_at(route::Watch{video_id});
    playback_->play_until_past_30s(std::move(video_id), source);
    return std::move(*this);
}

AmbroApp AmbroApp::with_narrow() &&
{
    narrow_ = true;
    return std::move(*this);
}

} // namespace ambro::app
