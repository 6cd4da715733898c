#include "app/app.hpp"

#include <algorithm>

namespace ambro::app {

double AmbroApp::compact_threshold() const { return text_scale_ >= 1.5f ? 1760.0 : 760.0; }

bool AmbroApp::is_compact() const
{
    double width = bounds_.x1 - bounds_.x0;
    return width <= 0.0 || width < compact_threshold();
}

bool AmbroApp::nav_visible() const
{
    switch (nav_state_) {
    case NavState::Hidden: return false;
    case NavState::Shown: return true;
    case NavState::Automatic: break;
    }
    return !is_compact();
}

void AmbroApp::collapse_nav_if_compact()
{
    if (is_compact()) nav_state_ = NavState::Hidden;
}

double AmbroApp::rail_width() const
{
    if (text_scale_ < 1.5f) return 86.0;
    double width = bounds_.x1 - bounds_.x0;
    return width > 480.0 ? 264.0 : width;
}

double AmbroApp::content_width() const
{
    double width = bounds_.x1 - bounds_.x0;
    if (!is_compact() && nav_visible()) return std::max(0.0, width - rail_width());
    return width;
}

std::optional<double> AmbroApp::current_video_duration() const
{
    const auto* watch = std::get_if<route::Watch>(&model_.route);
    if (!watch) return std::nullopt;
    const Video* video = model_.video_by_id(watch->video_id);
    if (!video) return std::nullopt;
    return static_cast<double>(video->duration);
}

void AmbroApp::push_route(ViewRoute route)
{
    back_stack_.push(route);
    model_.route = std::move(route);
}

kesto_ui::widget::scrollable::SharedOffset AmbroApp::scroll_offset(const std::string& key)
{
    auto& offsets = *scroll_offsets_;
    auto found = offsets.find(key);
    if (found != offsets.end()) return found->second;
    auto cell = std::make_shared<kesto_ui::widget::scrollable::ScrollOffset>();
    offsets.emplace(key, cell);
    return cell;
}

} // namespace ambro::app
